/*
 * Passes a callback to the decoder that copies each piece into a Decoded, then records the input
 * and output in the golden corpus, so a test that calls decode also feeds the corpus.
 */
#include "support/decoded_pieces.h"

#include <algorithm>
#include <string_view>

#include "support/golden_corpus.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

int ZIVIROZO_CALL keep_piece(void* context, const char* text, size_t length) {
    static_cast<Decoded*>(context)->pieces.emplace_back(text, length);
    return 1;
}

}  // namespace

std::string Decoded::text() const {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
}

Decoded decode(const Bytes& record) {
    return decode(record, record.size());
}

Decoded decode(const Bytes& record, std::size_t size) {
    Decoded out;
    out.result = zivirozo_decode(record.data(), size, keep_piece, &out);
    // Clamped so the view stays inside the buffer: size 200 on a 156-byte record stores 156 bytes.
    const std::string_view readable(reinterpret_cast<const char*>(record.data()),
                                    std::min(size, record.size()));
    add_to_golden_corpus(readable, out.result, out.pieces);
    return out;
}

}  // namespace zivirozo::testing
