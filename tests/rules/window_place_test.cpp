// The histogram window's place beside the main window.
#include <gtest/gtest.h>

#include "rules/window_place.h"

namespace {

TEST(WindowPlace, BesideTheMainWindowWhereThereIsRoomElseStoredElseItsCorner) {
    const PlaceRect work = {0, 0, 1280, 1000};
    struct Case {
        const char* what;
        PlaceRect main;
        bool has_stored;
        int stored_x, stored_y;
        int x, y;
    } cases[] = {
        {"room on the right", {100, 50, 900, 700}, false, 0, 0, 900, 50},
        {"room on the left only", {400, 50, 1280, 700}, false, 0, 0, 100, 50},
        {"no room: the stored place", {0, 0, 1280, 1000}, true, 500, 300, 500, 300},
        {"no room, none stored: bottom-left corner", {0, 0, 1280, 1000}, false, 0, 0, 0, 800},
        {"a stored place off the screen comes back", {0, 0, 1280, 1000}, true, 5000, -40, 980, 0},
        {"a main window below the screen's bottom", {0, 900, 900, 1500}, false, 0, 0, 900, 800},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        PlaceBesideMain(c.main, work, 300, 200, c.has_stored, c.stored_x, c.stored_y, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

TEST(WindowPlace, AFirstStartTakesFourFifthsOfTheWorkAreaCentred) {
    struct Case {
        PlaceRect work, place;
    } cases[] = {
        {{0, 0, 1000, 800}, {100, 80, 900, 720}},
        {{0, 40, 1920, 1080}, {192, 144, 1728, 976}},    // a task bar above
        {{-1280, 0, 0, 1024}, {-1152, 102, -128, 921}},  // a monitor left of the primary
    };
    for (const Case& c : cases) {
        PlaceRect place = FirstStartPlace(c.work);
        EXPECT_EQ(place.left, c.place.left);
        EXPECT_EQ(place.top, c.place.top);
        EXPECT_EQ(place.right, c.place.right);
        EXPECT_EQ(place.bottom, c.place.bottom);
    }
}

}  // namespace
