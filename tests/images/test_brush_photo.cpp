// The brush read from photos of its test pattern: brushes the controller does not know,
// photographed by armsim's camera under distortions from a seed, against the fitted
// curve; and the photos that must be refused, each with its reason.

#include "glyphs/brush_test_pattern.h"
#include "glyphs/stroke_file.h"
#include "images/brush_fit.h"
#include "images/brush_pattern.h"
#include "images/photo_file.h"
#include "sheet_photo.h"
#include "tests/support/written_sheet.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>

Q_DECLARE_METATYPE(PhotoRefusal)

namespace {

using Bytes = std::vector<std::uint8_t>;

armsim::Brush brush(double tip, double per_depth, double flat) {
    armsim::Brush b;
    b.tip_width = tip;
    b.per_depth = per_depth;
    b.flat_width = flat;
    return b;
}

Bytes photo_of(const QStringList& characters, const armsim::Brush& b, std::uint32_t seed) {
    const armsim::InkSheet sheet = written_sheet::write(characters, b);
    return armsim::photograph_sheet(armsim::render_sheet(sheet, armsim::photo_render_scale(sheet)),
                                    armsim::PhotoShot::from_seed(seed));
}

PhotoProblem read(const Bytes& bytes) {
    const DecodedPhoto photo = decode_photo(bytes);
    if (photo.problem)
        return photo.problem;
    return read_brush_pattern(photo.bgr).problem;
}

Bytes encoded(const cv::Mat& image, const char* extension) {
    Bytes bytes;
    cv::imencode(extension, image, bytes);
    return bytes;
}

// A PNG whose header declares another size than its pixels.
Bytes png_declaring(int width, int height) {
    Bytes bytes = encoded(cv::Mat(120, 120, CV_8UC3, cv::Scalar(200, 200, 200)), ".png");
    for (int k = 0; k < 4; ++k) {
        bytes[std::size_t(16 + k)] = std::uint8_t(width >> (24 - 8 * k));
        bytes[std::size_t(20 + k)] = std::uint8_t(height >> (24 - 8 * k));
    }
    return bytes;
}

// A JPEG whose frame header declares another size.
Bytes jpeg_declaring(int width, int height) {
    Bytes bytes = encoded(cv::Mat(120, 120, CV_8UC3, cv::Scalar(200, 200, 200)), ".jpg");
    for (std::size_t at = 2; at + 9 < bytes.size(); ++at)
        if (bytes[at] == 0xff && bytes[at + 1] == 0xc0) {
            bytes[at + 5] = std::uint8_t(height >> 8);
            bytes[at + 6] = std::uint8_t(height);
            bytes[at + 7] = std::uint8_t(width >> 8);
            bytes[at + 8] = std::uint8_t(width);
            break;
        }
    return bytes;
}

} // namespace

class TestBrushPhoto : public QObject {
    Q_OBJECT
private slots:
    void fitted_curve_follows_the_brush_data();
    void fitted_curve_follows_the_brush();
    void refused_photos_data();
    void refused_photos();
    void fit_refuses_widths_that_do_not_grow();
};

void TestBrushPhoto::fitted_curve_follows_the_brush_data() {
    QTest::addColumn<double>("tip");
    QTest::addColumn<double>("per_depth");
    QTest::addColumn<double>("flat");
    QTest::addColumn<uint>("seed");
    // Corners of the brushes a calligrapher meets, each under another camera.
    QTest::newRow("armsim's own brush") << 0.4 << 1.19 << 12.0 << 1u;
    QTest::newRow("fine, slow, flat late") << 0.2 << 0.8 << 16.0 << 7u;
    QTest::newRow("broad, quick, flat early") << 1.0 << 1.6 << 8.0 << 12u;
    QTest::newRow("fine, quick, flat 16") << 0.2 << 1.6 << 16.0 << 23u;
}

void TestBrushPhoto::fitted_curve_follows_the_brush() {
    QFETCH(double, tip);
    QFETCH(double, per_depth);
    QFETCH(double, flat);
    QFETCH(uint, seed);
    const armsim::Brush truth = brush(tip, per_depth, flat);
    const DecodedPhoto photo = decode_photo(photo_of({brush_test_pattern()}, truth, seed));
    QVERIFY2(!photo.problem, photo.problem.detail.c_str());
    const PatternReading reading = read_brush_pattern(photo.bgr);
    QVERIFY2(!reading.problem, reading.problem.detail.c_str());
    std::vector<BrushCurve::Point> measured;
    for (const PatternStroke& s : reading.strokes)
        measured.push_back({s.depth, s.width});
    const Parsed<BrushFit> fit = fit_brush_curve(measured);
    QVERIFY2(fit, qPrintable(fit.error()));
    for (double depth = 1; depth <= 8; depth += 0.5)
        QVERIFY2(qAbs(fit->curve.width_at(depth) - truth.width(depth)) <= 0.3,
                 qPrintable(QStringLiteral("at depth %1: fitted %2, the brush %3 (%4)")
                                .arg(depth)
                                .arg(fit->curve.width_at(depth))
                                .arg(truth.width(depth))
                                .arg(brush_points_text(fit->curve))));
}

void TestBrushPhoto::refused_photos_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PhotoRefusal>("refusal");
    const auto as_bytes = [](const Bytes& b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
    };
    const armsim::Brush usual;
    const Bytes pattern = photo_of({brush_test_pattern()}, usual, 3);
    const cv::Mat picture = cv::imdecode(pattern, cv::IMREAD_COLOR);

    QTest::newRow("text, not a picture")
        << QByteArray("m 10 20\nl 12 22\n") << PhotoRefusal::not_an_image;
    QTest::newRow("1x1") << as_bytes(encoded(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(255)), ".png"))
                         << PhotoRefusal::too_small;
    QTest::newRow("PNG of 20000x20000")
        << as_bytes(png_declaring(20000, 20000)) << PhotoRefusal::too_large;
    QTest::newRow("JPEG of 20000x20000")
        << as_bytes(jpeg_declaring(20000, 20000)) << PhotoRefusal::too_large;
    QTest::newRow("JPEG broken off")
        << as_bytes(Bytes(pattern.begin(), pattern.begin() + long(pattern.size() * 6 / 10)))
        << PhotoRefusal::damaged;
    QTest::newRow("PNG broken off") << as_bytes([&] {
        Bytes b = encoded(picture, ".png");
        b.resize(b.size() / 2);
        return b;
    }()) << PhotoRefusal::damaged;
    cv::Mat table(900, 1200, CV_8UC3);
    cv::randn(table, cv::Scalar(90, 100, 110), cv::Scalar(12, 12, 12));
    QTest::newRow("the table, no paper")
        << as_bytes(encoded(table, ".jpg")) << PhotoRefusal::no_paper;
    QTest::newRow("one grey") << as_bytes(encoded(cv::Mat(600, 800, CV_8UC3, cv::Scalar::all(128)),
                                                  ".png"))
                              << PhotoRefusal::no_paper;
    const QString character = QString::fromLatin1([] {
        QFile f(QStringLiteral(ROZO_SOURCE_DIR "/data/defaultcouplets/word/1/2.txt"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    QTest::newRow("a character, not the pattern")
        << as_bytes(photo_of({character}, usual, 5)) << PhotoRefusal::no_pattern;
    QTest::newRow("empty paper") << as_bytes(photo_of({QStringLiteral("m 0 0 100\n")}, usual, 6))
                                 << PhotoRefusal::no_pattern;
    // The right of the pattern outside the picture.
    QTest::newRow("pattern cut off")
        << as_bytes(encoded(picture(cv::Rect(0, 0, picture.cols * 45 / 100, picture.rows)), ".jpg"))
        << PhotoRefusal::pattern_cut_off;
}

void TestBrushPhoto::refused_photos() {
    QFETCH(QByteArray, bytes);
    QFETCH(PhotoRefusal, refusal);
    const PhotoProblem problem = read(Bytes(bytes.begin(), bytes.end()));
    QVERIFY2(problem.refusal == refusal, problem.detail.c_str());
}

void TestBrushPhoto::fit_refuses_widths_that_do_not_grow() {
    const Parsed<BrushFit> falling = fit_brush_curve({{1, 5}, {2, 4}, {3, 3}, {4, 2}});
    QVERIFY(!falling);
    QVERIFY(!falling.error().isEmpty());
    QVERIFY(!fit_brush_curve({{1, 5}, {1, 6}}));
}

QTEST_APPLESS_MAIN(TestBrushPhoto)
#include "test_brush_photo.moc"
