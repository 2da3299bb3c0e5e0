// The text cipher's decipher on any text: never a crash, and whatever it accepts enciphers back to
// a text it deciphers the same way. The cipher works modulo 255, so the bytes 0 and 255 (never part
// of a UTF-8 text) come back as 255 and 0 or 255: those texts are left out of the round trip.
#include "core/TextCipher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto key : {oruk::CipherKey::Texts, oruk::CipherKey::Settings, oruk::CipherKey::Branding}) {
        const auto plain = oruk::DecipherText(text, key);
        if (!plain || plain->find_first_of(std::string_view("\0\xFF", 2)) != std::string::npos)
            continue;
        if (oruk::DecipherText(oruk::EncipherText(*plain, key), key) != plain)
            std::abort();
    }
    return 0;
}
