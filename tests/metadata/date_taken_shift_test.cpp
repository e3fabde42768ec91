// The date-taken shift on hand-made dates and photos: offsets, calendar
// steps across months, years and leap days, the XMP copies, damaged fields
// and the camera of the reference-photo shift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/date_taken.h"
#include "metadata/date_taken_shift.h"
#include "support/jpeg_bytes.h"

// Each valid text is parsed, compared with its seconds, written out by DateShiftOffsetText and
// parsed again. The round trip compares seconds and not texts, since one offset has several
// spellings: "1:00:00" and "+1:00:00" are both 3600.
TEST(DateTakenShift, Offsets) {
    struct Case {
        const char* text;
        bool valid;
        // Read for valid rows only; the 0 of a refused row is a filler.
        int64_t seconds;
    };
    // Three fields are hours, minutes and seconds, a fourth in front is days: "2:03:04:05" is 51
    // hours, 4 minutes and 5 seconds, so 183845. Minutes and seconds stop at 59, while hours may
    // pass 23.
    const Case cases[] = {
        {"1:00:00", true, 3600},
        {"+1:00:00", true, 3600},
        {"-0:00:05", true, -5},
        {"2:03:04:05", true, ((2 * 24 + 3) * 60 + 4) * 60 + 5},
        {"-400:00:00:00", true, -400 * 86400LL},
        {"36:00:00", true, 36 * 3600},  // hours past a day
        {"1:60:00", false, 0},
        {"1:00:60", false, 0},
        {"1:00", false, 0},
        {"1:2:3:4:5", false, 0},
        {"+-1:00:00", false, 0},
        {"1:00:00 ", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int64_t seconds = 0;
        EXPECT_EQ(ParseDateShiftOffset(c.text, &seconds), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
            int64_t again = 0;
            ASSERT_TRUE(ParseDateShiftOffset(DateShiftOffsetText(seconds).c_str(), &again))
                << c.text;
            EXPECT_EQ(again, seconds) << DateShiftOffsetText(seconds);
        }
    }
}

TEST(DateTakenShift, CalendarSteps) {
    struct Case {
        const char* date;
        int64_t seconds;
        const char* shifted;  // "" when refused
    };
    // Years run from 1 to 9999, so a step of one second past either end is refused. The rows with
    // a shift of 0 show that the text itself is checked even when nothing would move.
    const Case cases[] = {
        {"2008:05:30 15:56:01", -3600, "2008:05:30 14:56:01"},
        {"2008:05:31 23:30:00", 3600, "2008:06:01 00:30:00"},            // a month
        {"2023:12:31 23:59:59", 1, "2024:01:01 00:00:00"},               // a year
        {"2024:02:28 12:00:00", 86400, "2024:02:29 12:00:00"},           // a leap day
        {"2023:02:28 12:00:00", 86400, "2023:03:01 12:00:00"},           // no leap day
        {"2100:02:28 12:00:00", 86400, "2100:03:01 12:00:00"},           // a century without one
        {"2000:03:01 00:00:00", -1, "2000:02:29 23:59:59"},              // a 400th year with one
        {"2024:03:01 01:00:00", -366 * 86400LL, "2023:03:01 01:00:00"},  // back over the leap day
        {"0001:01:01 00:00:00", -1, ""},
        {"9999:12:31 23:59:59", 1, ""},
        {"2008:13:01 00:00:00", 0, ""},  // no month 13
        {"2008:02:30 00:00:00", 0, ""},
        {"2008:05:30 24:00:00", 0, ""},
        {"2008-05-30 15:56:01", 0, ""},
        {"2008:05:30 15:56", 0, ""},
    };
    for (const Case& c : cases) {
        std::string shifted;
        bool ok = ShiftExifDate(c.date, c.seconds, &shifted);
        EXPECT_EQ(ok, c.shifted[0] != 0) << c.date;
        if (ok) {
            EXPECT_EQ(shifted, c.shifted) << c.date;
            int64_t difference = 0;
            // The difference runs from the first date to the second, so its sign is that of the
            // shift: from 15:56:01 to 14:56:01 is -3600.
            ASSERT_TRUE(ExifDateDifference(c.date, shifted, &difference));
            EXPECT_EQ(difference, c.seconds) << c.date;
        }
    }
}

namespace {

// Writes dates as a double-quoted attribute, a single-quoted attribute and element text, so that a
// search for only one notation would miss copies. The two fixed full dates repeat the EXIF dates
// of the test below; the year alone has no day or time to shift.
std::string PacketWithDates(const std::string& original, const std::string& created) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description rdf:about=\"\" "
           "exif:DateTimeOriginal=\"" +
           original +
           "\" xmp:ModifyDate=\"2008\" "
           "photoshop:DateCreated='2008-05-30T15:56:01'><xmp:CreateDate>" +
           created +
           "</xmp:CreateDate><tiff:DateTime>2008-07-31T10:38:11</tiff:DateTime></rdf:Description>"
           "</rdf:RDF></x:xmpmeta>";
}

}  // namespace

TEST(DateTakenShift, PlansEveryDateAndItsXmpCopiesAndNothingElse) {
    // Type 2 is ASCII. 0x0132 lies in the main directory, 0x9003 and 0x9004 in the EXIF
    // sub-directory, so the plan has to walk both.
    Bytes tiff = BuildTiff(true, {{0x010F, 2, {}, "Canon"}, {0x0132, 2, {}, "2008:07:31 10:38:11"}},
                           {{0x9003, 2, {}, "2008:05:30 15:56:01"},
                            {0x9004, 2, {}, "2008:05:30 15:56:02"},
                            {0x9291, 2, {}, "25"},        // sub-seconds stay
                            {0x9011, 2, {}, "+02:00"}});  // and the offset time
    // The XMP segment: its identifier with the zero byte, then the packet.
    std::string packet = std::string("http://ns.adobe.com/xap/1.0/", 29) +
                         PacketWithDates("2008-05-30T15:56:01.25+02:00", "2008-05-30T15:56:02");
    // EXIF and XMP share the marker 0xE1 and are told apart by their identifiers alone.
    Bytes photo = Join({Soi(), ExifSegment(tiff), Segment(0xE1, Text(packet)),
                        Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()});
    DateShiftPlan plan;
    // The shift is a day and an hour, 90000 seconds. It also carries 2008:07:31 10:38:11 over the
    // end of the month, to 2008:08:01 11:38:11.
    ASSERT_TRUE(PlanDateShift(photo.data(), photo.size(), 86400 + 3600, &plan));
    EXPECT_EQ(plan.old_date, "2008:05:30 15:56:01");
    EXPECT_EQ(plan.new_date, "2008:05:31 16:56:01");
    // Three EXIF dates, four XMP copies (one in single quotes); a bare year is left.
    ASSERT_EQ(plan.patches.size(), 7u);
    // The unshifted photo is kept for the byte comparison and for the way back.
    Bytes shifted = photo;
    ApplyDateShift(&shifted, plan);
    // The search runs over the raw bytes of the photo, so EXIF and XMP texts are found alike.
    std::string text(shifted.begin(), shifted.end());
    for (const char* expected :
         {"2008:08:01 11:38:11", "2008:05:31 16:56:01", "2008:05:31 16:56:02",
          "2008-05-31T16:56:01.25+02:00", "<xmp:CreateDate>2008-05-31T16:56:02<",
          "xmp:ModifyDate=\"2008\"", "photoshop:DateCreated='2008-05-31T16:56:01'",
          "<tiff:DateTime>2008-08-01T11:38:11<", "+02:00", "25"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Only digits changed, and only in the patched runs.
    ASSERT_EQ(shifted.size(), photo.size());
    size_t changed = 0;
    for (size_t i = 0; i < photo.size(); ++i)
        if (photo[i] != shifted[i]) {
            ++changed;
            // Digits replaced by digits in place keep the segment lengths and TIFF offsets valid,
            // so nothing else in the photo has to be rewritten.
            EXPECT_TRUE(photo[i] >= '0' && photo[i] <= '9' && shifted[i] >= '0' &&
                        shifted[i] <= '9')
                << i;
        }
    // Without this a shift that changed nothing would pass the loop above.
    EXPECT_GT(changed, 5u);
    // The shift back gives the photo again.
    DateShiftPlan back;
    // The way back needs a plan of its own, made from the shifted bytes with the opposite sign.
    ASSERT_TRUE(PlanDateShift(shifted.data(), shifted.size(), -(86400 + 3600), &back));
    ApplyDateShift(&shifted, back);
    EXPECT_EQ(shifted, photo);
}

// The date the shift reports and measures a reference photo by is the one
// the Date taken column shows, whichever of the three dates the photo has.
TEST(DateTakenShift, TheDateTakenIsTheDateReadersOne) {
    struct Case {
        const char* name;
        std::vector<TiffEntry> ifd0, sub;
        const char* taken;
    };
    // The modification date is 2010 in all rows, so taking it too early shows at once. In
    // "original" the digitized date is stored first: the choice must go by tag and not by
    // position. An original of zeros counts as unknown and is passed over.
    const Case cases[] = {
        {"digitized before the edit",
         {{0x0132, 2, {}, "2010:01:01 09:00:00"}},
         {{0x9004, 2, {}, "2008:05:30 15:56:02"}},
         "2008:05:30 15:56:02"},
        {"original unknown",
         {{0x0132, 2, {}, "2010:01:01 09:00:00"}},
         {{0x9003, 2, {}, "0000:00:00 00:00:00"}, {0x9004, 2, {}, "2008:05:30 15:56:02"}},
         "2008:05:30 15:56:02"},
        {"original",
         {{0x0132, 2, {}, "2010:01:01 09:00:00"}},
         {{0x9004, 2, {}, "2008:05:30 15:56:02"}, {0x9003, 2, {}, "2008:05:30 15:56:01"}},
         "2008:05:30 15:56:01"},
        {"date time alone", {{0x0132, 2, {}, "2010:01:01 09:00:00"}}, {}, "2010:01:01 09:00:00"},
    };
    for (const Case& c : cases) {
        // 0x010F is below 0x0132, so the main directory stays in rising tag order, as TIFF asks.
        std::vector<TiffEntry> ifd0 = {{0x010F, 2, {}, "Canon"}};
        ifd0.insert(ifd0.end(), c.ifd0.begin(), c.ifd0.end());
        Bytes photo = Join({Soi(), ExifSegment(BuildTiff(true, ifd0, c.sub)), Eoi()});
        DateShiftPlan plan;
        ASSERT_TRUE(PlanDateShift(photo.data(), photo.size(), 60, &plan)) << c.name;
        EXPECT_EQ(plan.old_date, c.taken) << c.name;
        std::string later;
        // The expected new date comes from the text shift, which ties the plan to ShiftExifDate.
        ASSERT_TRUE(ShiftExifDate(c.taken, 60, &later));
        EXPECT_EQ(plan.new_date, later) << c.name;
        DateTaken read = {};
        // The plan works on bytes but the date reader on a file, hence the scratch copy of the
        // same photo.
        ASSERT_TRUE(ReadDateTaken(WriteScratch("taken.jpg", photo).c_str(), &read)) << c.name;
        char text[kDateTakenTextSize];
        FormatDateTaken(&read, text, sizeof text);
        std::string expected = c.taken;
        // The reader writes "2008-05-30" where EXIF has "2008:05:30"; the colons of the time stay.
        // These photos hold no sub-seconds or offset, so nothing follows the seconds.
        expected[4] = expected[7] = '-';
        EXPECT_EQ(text, expected) << c.name;
    }
}

TEST(DateTakenShift, RefusesDamagedDatesAndPhotosWithout) {
    struct Case {
        const char* name;
        std::vector<TiffEntry> sub;
        DateShiftRefusal refusal;
    };
    // One damaged date refuses the whole shift, even beside a good one. A text of the wrong type
    // counts as damaged too, while blanks count as no date. "too late" is a good date that an hour
    // would carry into the year 10000.
    const Case cases[] = {
        {"damaged",
         {{0x9003, 2, {}, "2008:13:45 99:00:00"}, {0x9004, 2, {}, "2008:05:30 15:56:02"}},
         DateShiftRefusal::DamagedDate},
        {"short", {{0x9003, 2, {}, "2008:05:30"}}, DateShiftRefusal::DamagedDate},
        {"not ascii", {{0x9003, 7, {}, "2008:05:30 15:56:01"}}, DateShiftRefusal::DamagedDate},
        {"blank", {{0x9003, 2, {}, "    :  :     :  :  "}}, DateShiftRefusal::NoDate},
        {"none", {{0x829A, 5, {1, 60}}}, DateShiftRefusal::NoDate},
        {"too late", {{0x9003, 2, {}, "9999:12:31 23:30:00"}}, DateShiftRefusal::OutOfRange},
    };
    for (const Case& c : cases) {
        // BuildTiff gets false here, for big-endian blocks; the tests above use little-endian
        // ones.
        Bytes photo =
            Join({Soi(), ExifSegment(BuildTiff(false, {{0x010F, 2, {}, "Nikon"}}, c.sub)), Eoi()});
        DateShiftPlan plan;
        EXPECT_FALSE(PlanDateShift(photo.data(), photo.size(), 3600, &plan)) << c.name;
        EXPECT_EQ(plan.refusal, c.refusal) << c.name;
        // A refused plan must hold no patches: in "damaged" the good 0x9004 could otherwise be
        // shifted alone and part from the original date.
        EXPECT_TRUE(plan.patches.empty()) << c.name;
    }
    Bytes not_jpeg = Text("not a photo at all");
    DateShiftPlan plan;
    EXPECT_FALSE(PlanDateShift(not_jpeg.data(), not_jpeg.size(), 1, &plan));
    EXPECT_EQ(plan.refusal, DateShiftRefusal::NotJpeg);
}

// The camera is make, model and serial number (0xA431) joined by line breaks. A missing part stays
// empty but keeps its line break, so a model alone is not mistaken for a make. Trailing spaces are
// cut from the model.
TEST(DateTakenShift, CameraOfAPhoto) {
    Bytes with_serial =
        Join({Soi(),
              ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}, {0x0110, 2, {}, "EOS 40D"}},
                                    {{0xA431, 2, {}, "0123456"}})),
              Eoi()});
    EXPECT_EQ(PhotoCameraOfBytes(with_serial.data(), with_serial.size()),
              "Canon\nEOS 40D\n0123456");
    Bytes plain =
        Join({Soi(), ExifSegment(BuildTiff(false, {{0x0110, 2, {}, "EOS 40D  "}})), Eoi()});
    EXPECT_EQ(PhotoCameraOfBytes(plain.data(), plain.size()), "\nEOS 40D\n");
    // Without an EXIF block the result is empty, not two bare line breaks.
    Bytes none = Join({Soi(), Eoi()});
    EXPECT_EQ(PhotoCameraOfBytes(none.data(), none.size()), "");
}
