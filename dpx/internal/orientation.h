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
// band of a transposed orientation, and the rows a flip turns round at once.
constexpr size_t kSeenBandBytes = size_t(8) << 20;

// Decodes `region` (normalised, inside the picture) of element `element` as
// seen into `buffer` as samples of `type`. The picture as stored goes to
// `stored` at once, with no copy. Otherwise the region is taken in bands of
// the stored lines it covers, each at most `bandBytes` (one line at least):
// - mirrors and flips (codes 1 to 3): bands of picture rows, top band first,
//   decoded straight into their place in `buffer` and turned round there;
// - transpositions (codes 4 to 7): bands of picture columns, leftmost band
//   first, decoded into a scratch band and transposed into place.
// The turning round runs as tasks on the global pool. After a failure the
// bands before the failing one are complete and the ones after it untouched;
// the failing band is untouched when transposed, and holds what was read of
// it, unturned, after a mirror or flip. Throws std::bad_alloc for the scratch
// band or a task.
ReadError decodeSeen(const HeaderRecord& header, int32_t element, SampleType type,
                     const Region& region, void* buffer, const StoredDecoder& stored,
                     size_t bandBytes = kSeenBandBytes);

}  // namespace dpx
