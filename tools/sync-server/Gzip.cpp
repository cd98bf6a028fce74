/*
 * Compresses answers and unpacks compressed request bodies in memory with zlib. Both directions
 * run the same loop: give zlib a slice of the input and of the free output, count what it used,
 * and grow the output when it is full. Unpacking also stops at a size limit, since a small body
 * can expand enormously.
 */
#include "Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tilva::syncserver {

namespace {

// zlib counts in uInt: big texts go through in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;

uInt sliceOf(std::size_t size)
{
    return static_cast<uInt>(std::min(size, kSlice));
}

} // namespace

std::string gzip(std::string_view text)
{
    z_stream zs{};
    // 15 + 16: the largest window, with a gzip header and trailer.
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out;
    out.resize(deflateBound(&zs, static_cast<uLong>(text.size())));
    // zlib moves next_in forward by itself, so the slices follow on from each other; next_out is
    // set again at each turn because a resize may move the buffer.
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    std::size_t inLeft = text.size();
    std::size_t written = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (written == out.size()) {
            out.resize(out.size() * 2 + 64);
        }
        zs.avail_in = sliceOf(inLeft);
        const auto inBefore = zs.avail_in;
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + written);
        zs.avail_out = sliceOf(out.size() - written);
        const auto outBefore = zs.avail_out;
        // Z_FINISH goes with the last slice and, as inLeft only shrinks, with every call after it,
        // as zlib requires. 3 GiB of text goes in as slices of 1 GiB, the third one finishing.
        rc = deflate(&zs, zs.avail_in == inLeft ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            throw std::runtime_error("deflate failed");
        }
        inLeft -= inBefore - zs.avail_in;
        written += outBefore - zs.avail_out;
    }
    deflateEnd(&zs);
    out.resize(written);
    return out;
}

std::optional<std::string> inflateBody(std::string_view data, std::size_t limit, std::size_t spare,
                                       bool &tooLarge)
{
    tooLarge = false;
    z_stream zs{};
    // 15 + 32: either header, gzip or zlib, told apart by zlib.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) {
        throw std::runtime_error("inflateInit2 failed");
    }
    std::string out;
    // Starts from a guess of four times the input and doubles as needed, up to the limit: 10240
    // bytes start with room for 41984, then 83968.
    out.resize(std::min(limit, data.size() * 4 + 1024));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    std::size_t inLeft = data.size();
    std::size_t written = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (written == out.size()) {
            if (out.size() >= limit) {
                tooLarge = true;
                inflateEnd(&zs);
                return std::nullopt;
            }
            out.resize(std::min(limit, out.size() * 2));
        }
        zs.avail_in = sliceOf(inLeft);
        const auto inBefore = zs.avail_in;
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + written);
        zs.avail_out = sliceOf(out.size() - written);
        const auto outBefore = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        inLeft -= inBefore - zs.avail_in;
        written += outBefore - zs.avail_out;
        // No progress with the input used up means a truncated stream; without this test the loop
        // would never end.
        const bool stuck = rc == Z_BUF_ERROR && inLeft == 0;
        if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || stuck) {
            inflateEnd(&zs);
            return std::nullopt;
        }
    }
    inflateEnd(&zs);
    out.resize(written);
    out.reserve(written + spare);
    return out;
}

} // namespace tilva::syncserver
