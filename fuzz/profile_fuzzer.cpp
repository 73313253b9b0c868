// Profiles read from arbitrary text, written back and read again; names and
// values through their escapes. The input is the text of a profile file.
#include "Checks.h"
#include "prf/ProfileFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace
{

using fuzzcheck::Require;

bool SameValues(const prf::Application& a, const prf::Application& b)
{
    if (a.name != b.name || a.values.size() != b.values.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.values.size(); ++i)
    {
        if (a.values[i].key != b.values[i].key || a.values[i].bytes != b.values[i].bytes)
        {
            return false;
        }
    }
    return true;
}

bool SameDocument(const prf::Document& a, const prf::Document& b)
{
    if (a.applications.size() != b.applications.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.applications.size(); ++i)
    {
        if (!SameValues(a.applications[i], b.applications[i]))
        {
            return false;
        }
    }
    return true;
}

void CheckDocumentRoundTrips(const prf::Document& document)
{
    const std::optional<prf::Document> again = prf::ParseDocument(prf::FormatDocument(document));
    Require(again.has_value());
    Require(SameDocument(document, *again));
}

void CheckEscapesRoundTrip(std::string_view bytes)
{
    if (!bytes.empty())
    {
        Require(prf::DecodeValue(prf::EncodeValue(bytes)) == bytes);
    }
    if (!bytes.empty() && bytes.find('\0') == std::string_view::npos)
    {
        Require(prf::DecodeName(prf::EncodeName(bytes)) == bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckEscapesRoundTrip(input);

    const std::optional<prf::Document> document = prf::ParseDocument(input);
    if (document)
    {
        CheckDocumentRoundTrips(*document);
    }

    // The input as one value, and as a key where a name can be it, written
    // into a document.
    const bool nameable = !input.empty() && input.find('\0') == std::string_view::npos;
    prf::Document written;
    written.Set("Fuzz", nameable ? input : "Key", input.empty() ? "Value" : input);
    CheckDocumentRoundTrips(written);
    return 0;
}
