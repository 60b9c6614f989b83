#include "scripted_presenter.h"

#include "ui/popout.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTextStream>

#include <memory>

MessagePresenter scripted_presenter(const QString& dir) {
    auto count = std::make_shared<int>(0);
    return [dir, count](MessageKind kind, const QString& text) {
        QTextStream(stdout) << "message: " << text << Qt::endl;
        std::unique_ptr<QDialog> dialog;
        if (kind == MessageKind::hint)
            dialog = std::make_unique<Hint>(text);
        else if (kind == MessageKind::question)
            dialog = std::make_unique<CloseWindow>(text);
        else
            dialog = std::make_unique<Calibrat>();
        dialog->show();
        QApplication::processEvents();
        save_shot(dialog.get(), dir, QStringLiteral("message-%1").arg(++*count));
        return 1;
    };
}
