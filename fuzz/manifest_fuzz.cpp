// Any bytes as the program's signed manifest, with a verifier that takes
// every signature, so that the reading past the signature line is what is
// searched. No crash, no read outside the input; and a manifest that is
// accepted is exactly what the signing tool writes for its entries, so the
// reader takes no other form.
#include <cstdlib>
#include <set>
#include <string>

#include "trust/manifest.h"

namespace {

class TAnySignature final : public TSignatureVerifier {
public:
    bool Verify(std::span<const std::uint8_t>, std::span<const std::uint8_t>) const override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TManifestVerdict verdict = VerifyManifest(std::vector<std::uint8_t>(data, data + size), TAnySignature());
    if (!verdict.Accepted()) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string body = ManifestBody(verdict.Entries);
    if (input.compare(0, body.size(), body) != 0) std::abort();
    const std::size_t signatureLine = body.size();
    if (input.compare(signatureLine, 10, "signature ") != 0 || input.find('\n', signatureLine) != size - 1) std::abort();
    std::set<std::string> names;
    for (const TManifestEntry& entry : verdict.Entries)
        if (!names.insert(entry.Name).second) std::abort();  // a name given twice
    return 0;
}
