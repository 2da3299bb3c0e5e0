/*
 * Carries command texts to the measuring device and its replies back over a DeviceTransport.
 * SendCommand writes a padded output report up to kAttempts times and waits on replyArrived_ until
 * OnInput, run on the transport's thread, stores the trimmed reply under mutex_. DeviceChanged
 * takes or releases the device on arrival and removal, fills LinkState and informs the observer.
 * Clearing DeviceHeld and notifying ends any exchange still waiting. The free helpers format and
 * parse the short hex fields of commands and replies.
 */
#include "device/DeviceLink.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace oruk {

namespace {

// Bytes up to 32 (blank, NUL and other control codes) go from both ends, so the zero padding of an
// input report never reaches the reply text.
std::string TrimControls(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return std::string(text.substr(b, e - b));
}

} // namespace

// The value is masked to 32 bits, so -1 prints "FFFFFFFF" and returns "FF". Longer results keep
// their first two digits, so 0x1AB gives "1A", while 5 gives "05".
std::string FormatHex2(long long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value) & 0xFFFFFFFFull);
    std::string text = buf;
    if (text.size() == 1)
        text.insert(text.begin(), '0');
    return text.substr(0, 2);
}

// Fifteen hex digits fit in long long. from_chars accepts a leading minus, hence the sign check. A
// stray character, as in "1G", stops ptr short of the end and gives fallback.
long long ParseHexOr(std::string_view text, long long fallback) {
    if (text.empty() || text.size() > 15)
        return fallback;
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.front() == '-' || text.front() == '+')
        return fallback;
    return value;
}

std::string ReplyTextFromReport(const std::uint8_t* data, std::size_t size) {
    return TrimControls(std::string_view(reinterpret_cast<const char*>(data), size));
}

// For length 9 and "D0000" the bytes are 0, 'D', '0', '0', '0', '0', then three blanks. A length
// below 1 leaves only the id byte.
std::vector<std::uint8_t> BuildOutputReport(std::string_view command, int length) {
    std::vector<std::uint8_t> report(static_cast<std::size_t>(std::max(length, 1)), 0x20);
    report[0] = 0;
    const std::size_t n = std::min(command.size(), report.size() - 1);
    std::copy_n(command.begin(), n, report.begin() + 1);
    return report;
}

// For "R0D1E", 4..5 gives "1E"; substr clamps a last that lies past the end.
std::string ReplyChars(const std::string& reply, std::size_t first, std::size_t last) {
    if (first < 1 || first > reply.size() || last < first)
        return {};
    return reply.substr(first - 1, last - first + 1);
}

DeviceLink::DeviceLink(DeviceTransport& transport, Clock& clock, TrayTexts texts)
    : transport_(transport), clock_(clock), texts_(std::move(texts)) {
    // The handler captures this; the destructor removes it so the transport keeps no call into a
    // destroyed link.
    transport_.SetInputHandler([this](const std::uint8_t* data, std::size_t size) { OnInput(data, size); });
}

DeviceLink::~DeviceLink() {
    transport_.SetInputHandler(nullptr);
}

void DeviceLink::SetObserver(DeviceLinkObserver* observer) {
    std::lock_guard lock(mutex_);
    observer_ = observer;
}

DeviceLinkObserver* DeviceLink::Observer() const {
    std::lock_guard lock(mutex_);
    return observer_;
}

void DeviceLink::OnInput(const std::uint8_t* data, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        if (lateReplies_ > 0) {
            --lateReplies_; // the answer to an earlier write of the command just done
        } else {
            replyText_ = ReplyTextFromReport(data, size);
            replyReady_ = true;
        }
    }
    // Notified after the lock is released, so the woken exchange can take mutex_ at once.
    replyArrived_.notify_all();
}

bool DeviceLink::SendCommand(std::string_view command) {
    // Serializes exchanges, so no other command clears replyText_ while this one waits.
    std::lock_guard exchange(exchangeMutex_);
    std::unique_lock lock(mutex_);
    if (!state_.DeviceHeld)
        return false;
    replyReady_ = false;
    replyText_.clear();
    // mutex_ is released for Write and Flush because a transport may deliver the reply inside
    // Write, and OnInput needs the lock.
    lock.unlock();

    const auto report = BuildOutputReport(command, transport_.OutputReportLength());
    int writes = 0, replies = 0;
    // A reply of "Z0000" is cleared and the command is written again; any other reply ends the
    // loop. After a failed write the wait only sleeps out the window, unless the device is
    // removed.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const bool written = transport_.Write(report);
        if (!written)
            transport_.Flush();
        lock.lock();
        const std::int64_t deadline = clock_.NowMs() + kReplyWaitMs;
        if (written) {
            ++writes;
            clock_.WaitUntil(lock, replyArrived_, deadline,
                             [&] { return replyReady_ || !state_.DeviceHeld; });
            if (replyReady_) {
                ++replies;
                if (replyText_ != "Z0000")
                    break;
                replyReady_ = false;
                replyText_.clear();
            }
        } else {
            clock_.WaitUntil(lock, replyArrived_, deadline, [&] { return !state_.DeviceHeld; });
        }
        if (!state_.DeviceHeld)
            break;
        lock.unlock();
    }
    // A break leaves the lock held; a finished loop leaves it released.
    if (!lock.owns_lock())
        lock.lock();
    // Example: the first write gets no answer within 100 ms and the second one does. That gives
    // writes 2 and replies 1, so OnInput drops one more answer.
    if (replyReady_ && writes > replies && state_.DeviceHeld) {
        // A reply that came late, after the command was written again: the answers to the other
        // writes may still be on their way. Taken for the next command's reply, they would put
        // every reply after them one behind; they are let pass for one more wait.
        lateReplies_ = writes - replies;
        clock_.WaitUntil(lock, replyArrived_, clock_.NowMs() + kReplyWaitMs,
                         [&] { return lateReplies_ == 0 || !state_.DeviceHeld; });
        lateReplies_ = 0;
    }
    return replyReady_;
}

std::string DeviceLink::ReplyText() const {
    std::lock_guard lock(mutex_);
    return replyText_;
}

bool DeviceLink::ReplyReady() const {
    std::lock_guard lock(mutex_);
    return replyReady_;
}

LinkState DeviceLink::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool DeviceLink::Held() const {
    std::lock_guard lock(mutex_);
    return state_.DeviceHeld;
}

bool DeviceLink::Online() const {
    std::lock_guard lock(mutex_);
    return state_.DeviceOnline;
}

void DeviceLink::SetOnline(bool online) {
    {
        std::lock_guard lock(mutex_);
        if (state_.DeviceOnline == online)
            return;
        state_.DeviceOnline = online;
    }
    if (auto* o = Observer())
        o->OnlineChanged(online);
}

std::string DeviceLink::ReadHardwareVersion() {
    if (!Held())
        return {};
    return TrimControls(transport_.StringDescriptor(3));
}

void DeviceLink::DeviceChanged(bool firstActivation) {
    // No device held means an arrival or the start-up call. DeviceStoresCalibration is set only on
    // an exact match of the version text.
    if (!Held()) {
        if (!transport_.IsOpen() && !transport_.Open(kDeviceVendorId, kDeviceProductId))
            return;
        {
            std::lock_guard lock(mutex_);
            state_.DeviceHeld = true;
        }
        TrayNotice notice;
        notice.IconIndex = 15;
        notice.Hint = texts_.MakerLatinName + "\r\n" + texts_.Acronym + " is on-line.";
        if (!firstActivation)
            notice.ShowBalloon = Balloon{texts_.Title + " Information", texts_.Title + " 已連線",
                                         BalloonIcon::Information, 10000};
        // Observer() only copies the pointer under mutex_. Callbacks run without the lock, so they
        // may call back into the link.
        if (auto* o = Observer())
            o->TrayChanged(notice);
        SetOnline(true);
        const std::string version = TrimControls(transport_.StringDescriptor(3));
        {
            std::lock_guard lock(mutex_);
            state_.DeviceHardwareVersion = version;
            state_.DeviceStoresCalibration = version == kStoredCalibrationVersion;
        }
        ReadDeviceInfo();
        return;
    }
    if (transport_.IsPluggedIn())
        return; // some other HID device came or went
    // DeviceHeld is cleared before the notify so that the wait predicates in SendCommand see it.
    transport_.Flush();
    transport_.Close();
    {
        std::lock_guard lock(mutex_);
        state_.DeviceHeld = false;
    }
    replyArrived_.notify_all(); // an exchange waiting for its reply ends now
    TrayNotice notice;
    notice.IconIndex = 16;
    notice.Hint = texts_.MakerLatinName + "\r\n" + texts_.Acronym + " is off-line !!";
    notice.ShowBalloon =
        Balloon{texts_.Title + " Information", texts_.Title + " 已中斷連線！", BalloonIcon::Error, 10000};
    if (auto* o = Observer())
        o->TrayChanged(notice);
    SetOnline(false);
}

} // namespace oruk
