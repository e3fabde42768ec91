#include "support/coefficients.h"

#include <cstdio>

#include "codec/entropy_codec.h"
#include "codec/jpeg_file.h"
#include "codec/jpeg_transform.h"
#include "metadata/exif_parser.h"

bool ReadCoefficients(const std::string& path, Coefficients* out) {
    JpegFile* file = CreateJpegFile();
    std::FILE* stream = OpenJpeg(file, path.c_str());
    bool ok = stream != nullptr && ReadMarkers(file, stream, false, true);
    if (ok) {
        ScanComponent components[4] = {};
        CoefficientPlane planes[4] = {};
        ScanFacts facts = {};
        out->count = DecodeScan(file, stream, components, file->marker_pos[0xDA] + 4,
                                file->marker_len[0xDA], planes, TransformFlags{}, &facts);
        ok = out->count != 0;
        for (int k = 0; ok && k < out->count; ++k) {
            size_t size = static_cast<size_t>(components[k].h) * file->mcus_per_row *
                          components[k].v * file->mcu_rows * 64;
            out->planes.emplace_back(planes[k], planes[k] + size);
            out->h[k] = components[k].h;
            out->v[k] = components[k].v;
        }
        out->width = file->width;
        out->height = file->height;
        ReleasePlanes(planes);
        ReleaseScanFacts(&facts);
    }
    if (stream) std::fclose(stream);
    DestroyJpegFile(file);
    return ok;
}
