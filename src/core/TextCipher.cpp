/*
 * Enciphers text as upper-case hex pairs with a chained byte cipher, and turns such hex back into
 * text. After a random seed pair, each pair is the previous pair's value plus the next input byte,
 * modulo 255, XORed with the next byte of the selected key, which repeats from its start.
 * DecipherText undoes the XOR with the same key byte, then subtracts the previous pair's value.
 */
#include "core/TextCipher.h"

#include <random>

namespace oruk {

namespace {

std::string_view KeyText(CipherKey key) {
    switch (key) {
    case CipherKey::Texts:
        return "Kv5#oRuK!m7Tq"; // 13 characters
    case CipherKey::Settings:
        return "S0rv@n-MeDef;6c.R"; // 17 characters
    case CipherKey::Branding:
        return "Br4nd*ORUK_Kv50/Tw&zQ"; // 21 characters
    }
    return "Kv5#oRuK!m7Tq";
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendHex(std::string& out, int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

// One generator per thread, seeded once from the system's random device; the seed pair can take
// any value from 0 to 255.
int RandomSeed() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 255)(generator);
}

} // namespace

std::string EncipherText(std::string_view text, CipherKey key) {
    if (text.empty())
        return {};
    const std::string_view k = KeyText(key);
    std::string out;
    out.reserve(2 * (text.size() + 1));
    int s = RandomSeed();
    AppendHex(out, s);
    std::size_t j = 0;
    for (const char ch : text) {
        const int b = static_cast<unsigned char>(ch);
        // Example with seed 16, input byte 65 and key byte 0x20: (16 + 65) % 255 = 81, and 81 ^
        // 0x20 = 0x71, so "71" is appended and 0x71 chains into the next byte.
        s = ((s + b) % 255) ^ static_cast<unsigned char>(k[j]);
        AppendHex(out, s);
        j = (j + 1) % k.size();
    }
    return out;
}

std::optional<std::string> DecipherText(std::string_view text, CipherKey key) {
    if (text.empty())
        return std::string{};
    // An empty cipher text is the empty value, while a lone character cannot even hold the seed
    // pair.
    if (text.size() < 2)
        return std::nullopt;
    const std::string_view k = KeyText(key);
    const int hi = HexValue(text[0]), lo = HexValue(text[1]);
    if (hi < 0 || lo < 0)
        return std::nullopt;
    int p = hi * 16 + lo;
    std::string out;
    out.reserve(text.size() / 2);
    std::size_t j = 0;
    // A pair is taken while it starts before the last character; an odd last digit is ignored.
    for (std::size_t pos = 2; pos + 1 < text.size(); pos += 2) {
        const int h = HexValue(text[pos]), l = HexValue(text[pos + 1]);
        if (h < 0 || l < 0)
            return std::nullopt;
        const int c = h * 16 + l;
        const int t = static_cast<unsigned char>(k[j]) ^ c;
        // Undoes the modulo. With p = 16 and t = 81, b = 65; with p = 200 and t = 45, b = 45 + 255
        // - 200 = 100. A t equal to p gives 255.
        const int b = p < t ? t - p : t + 255 - p;
        out += static_cast<char>(static_cast<unsigned char>(b));
        p = c;
        j = (j + 1) % k.size();
    }
    return out;
}

} // namespace oruk
