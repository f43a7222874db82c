// A received encrypted file, decrypted with the key of the exchange.
#include "fuzz/fuzz_support.h"
#include "platform/archive/file_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string source = fuzz::WriteInput("in.enc", fuzz::Text(data, size));
    try {
        platform::DecryptFile(source, fuzz::FreshFolder("out") + "/plain", "fuzz-key");
    } catch (const platform::CipherError&) {
    }
    return 0;
}
