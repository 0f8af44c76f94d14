// The picture as seen from the raster as stored: a region of the picture is
// a rectangle of the stored lines, decoded through the usual routes and then
// put the right way round (mirrored, flipped or transposed) in one pass.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>

#include "dpx/code_lists.h"
#include "dpx/read_error.h"
#include "dpx/region.h"
#include "dpx/sample_type.h"

namespace dpx {

struct HeaderRecord;

// Where `picture` (normalised, inside the width x height picture as seen)
// lies in the stored raster. False when a corner there does not fit a Region.
bool storedRegion(const OrientationMapping& mapping, const Region& picture, uint32_t width,
                  uint32_t height, Region& stored);

// Decodes a normalised rectangle of the stored raster into a buffer laid out
// as decodeRegion lays out a region: None, or why it failed.
class StoredDecoder {
public:
    virtual ReadError decode(const Region& stored, void* buffer) const = 0;

protected:
    ~StoredDecoder() = default;
};

// At most this many bytes of the picture are decoded at a time: the scratch
// buffer of a transposed orientation, and the rows a flip turns round at once.
constexpr size_t kSeenBandBytes = size_t(8) << 20;

// Decodes `region` (normalised, inside the picture) of element `element` as
// seen into `buffer` as samples of `type`. The picture as stored goes to
// `stored` at once, with no copy. Otherwise the region is taken in bands of
// whole picture rows, top band first, each at most `bandBytes` (one row at
// least):
// - mirrors and flips (codes 1 to 3) decode the band's stored lines straight
//   into its place in `buffer` and turn them round there;
// - transpositions (codes 4 to 7) decode them into a scratch band, then
//   transpose it into place.
// The turning round runs as tasks on the global pool. After a failure the
// bands above the failing one are complete and the ones below it untouched;
// the failing band is untouched when transposed, and holds what was read of
// it, as stored, after a mirror or flip. Throws std::bad_alloc for the
// scratch band or a task.
ReadError decodeSeen(const HeaderRecord& header, int32_t element, SampleType type,
                     const Region& region, void* buffer, const StoredDecoder& stored,
                     size_t bandBytes = kSeenBandBytes);

}  // namespace dpx
