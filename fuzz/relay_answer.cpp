// An answer of the relay server read as each request reads it.
#include "comm/relay/relay_answer.h"
#include "fuzz/fuzz_support.h"

namespace {

// Builds a new source and reader for each call, so every read starts at the first line of the same
// text. Running out of lines or meeting a bad time stamp ends just this read, and the next one
// still runs.
template <class Read>
void Each(const std::string& text, Read read)
{
    relay::TextLineSource source(text);
    relay::AnswerReader reader(source);
    try {
        read(reader);
    } catch (const relay::AnswerEnded&) {
    } catch (const relay::BadTimeStamp&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(fuzz::Text(data, size));
    Each(text, [](relay::AnswerReader& r) { relay::ReadStatus(r); });
    Each(text, [](relay::AnswerReader& r) { relay::ReadStamped(r); });
    // Two kinds times two cloud values give four reads, each into a new info.
    for (int kind : {0, 20}) {
        for (bool cloud : {false, true}) {
            Each(text, [&](relay::AnswerReader& r) {
                RelayServerInfo info;
                relay::ReadServerInfo(r, cloud, kind, info);
            });
        }
    }
    Each(text, [](relay::AnswerReader& r) {
        // An exception from one converter skips those after it.
        const std::string line = r.Next();
        relay::StatusOf(line);
        relay::ShowDate(line);
        relay::ShowDateTime(line);
        relay::StampOf1833(line);
        relay::StampOf1823(line);
    });
    return 0;
}
