// The text cipher's decipher on any text: never a crash, and whatever it accepts enciphers back to
// a text it deciphers the same way.
#include "app/TextCipher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto key : {oruk::CipherKey::Texts, oruk::CipherKey::Settings, oruk::CipherKey::Branding}) {
        const auto plain = oruk::DecipherText(text, key);
        if (!plain)
            continue;
        if (oruk::DecipherText(oruk::EncipherText(*plain, key), key) != plain)
            std::abort();
    }
    return 0;
}
