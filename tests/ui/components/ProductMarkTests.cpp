// The product's mark is one drawing wherever it is shown: the logos that carry the name draw the
// app icon's tile.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

// The file's "mark" element drawn into a 64 x 64 square.
QImage markOf(const QString& file)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(file);
    if (!svg.isValid() || !svg.elementExists(QStringLiteral("mark"))) return QImage();
    QPainter painter(&image);
    svg.render(&painter, QStringLiteral("mark"), QRectF(0, 0, 64, 64));
    return image;
}

// The mean difference of two pictures per channel, 0..255.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

TEST(ProductMark, EveryLogoDrawsTheAppIconsTile)
{
    const QString root = QStringLiteral(TARROW_SOURCE_DIR);
    const QImage icon = markOf(root + QStringLiteral("/src/ui/components/icons/TarrowIcon.svg"));
    ASSERT_FALSE(icon.isNull());
    for (const char* logo :
         {"/src/ui/auth/images/TarrowLogo.svg", "/src/ui/components/icons/FullTarrowLogoDark.svg"}) {
        SCOPED_TRACE(logo);
        const QImage mark = markOf(root + QString::fromLatin1(logo));
        ASSERT_FALSE(mark.isNull()) << "no element \"mark\"";
        EXPECT_LT(meanDifference(mark, icon), 4.0);
    }
}

} // namespace
