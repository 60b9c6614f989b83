#include "ui/depth_messages.h"

namespace {

QString two_decimals(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

QString down_height_drop_question(double wanted, double taught, const QString& ending) {
    return QStringLiteral("下降高度%1比上次示教的%2低%3，%4")
        .arg(two_decimals(wanted), two_decimals(taught), two_decimals(taught - wanted), ending);
}

QString depth_refusal(const DepthExcess& excess, const QString& character, int margin) {
    const QString bound = QStringLiteral("深度界限%1（画笔压平深度%2加余量%3）")
                              .arg(two_decimals(excess.bound), two_decimals(brush_flat_depth()),
                                   QString::number(margin));
    if (excess.source == DepthExcess::Source::brush_curve) {
        return QStringLiteral(
                   "画笔曲线的深度%1超出%2，请改正settings.ini中[brush] points，未开始写字")
            .arg(two_decimals(excess.depth), bound);
    }
    const QString which =
        character.isEmpty() ? QStringLiteral("第%1字").arg(excess.character + 1)
                            : QStringLiteral("第%1字“%2”").arg(excess.character + 1).arg(character);
    return QStringLiteral("%1的笔画压到下降高度以下%2，超出%3，未开始写字")
        .arg(which, two_decimals(excess.depth), bound);
}
