// The heightmap loader: a file of any format the viewer reads (PNG or uncompressed TGA, told apart
// by their content), read into a height field. It reads and does not compute: rescaling and the
// normals are the caller's next steps (height_field.h, normals.h). Pure: no GL, nothing printed.
#pragma once

#include "image/heightmap_status.h"
#include "terrain/height_field.h"

// Fills field from the heightmap at path and returns HeightmapStatus::Ok, or why it cannot.
//  - A file starting with the PNG signature is decoded as a PNG (image/png_heightmap.h: heights
//    from grey, RGB, palette or a varying alpha, at any bit depth, the picture's last row as the
//    field's row 0); a PNG file of more than kMaxHeightmapFileBytes is refused as FileTooLarge
//    before it is read.
//  - Any other file is read as an uncompressed TGA: the last byte of each pixel / 255 as the
//    height (24-bit maps converted to grey first), R, G, B / 255 as colours for 32-bit maps, rows
//    in file order.
// A map of more than kMaxHeightFieldSamples samples is refused as TooManySamples from its header,
// before any pixel memory is taken. The
// path is opened without waiting (a FIFO is refused at once as NotRegularFile); the system's
// reason for a failed open is kept (NoSuchFile, PermissionDenied, SymbolicLinkLoop). An earlier
// field is released first; on failure the field holds no samples. The field never has normals.
HeightmapStatus loadHeightmap(const char* path, HeightField& field);
