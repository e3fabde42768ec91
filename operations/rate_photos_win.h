// Rating and rejecting the selected photos of the file list: each written
// into the photo through the durable rewrite, its Rating cell following
// (Win32 user interface).
#pragma once

#include <string>
#include <vector>

#include "operations/batch_loop_win.h"

// A photo whose rating a batch changed.
struct RatedPhoto {
    std::string path;  // UTF-8
    int old_rating;    // kNoRating, kRatingRejected or 0 to 5 (metadata/photo_rating.h)
    int new_rating;
};

// Gives every selected photo of the host's list the rating (kNoRating takes
// it away); nothing happens without a selection. Photos that already have
// it are left alone; a photo that cannot be rated is named with the reason
// and stays as it was. rated receives the photos changed, in list order.
// False when nothing was selected.
bool RateSelectedPhotos(const BatchHost* host, int rating, std::vector<RatedPhoto>* rated);
