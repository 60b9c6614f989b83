#include "base/guarded.h"

#include <QDebug>

Failure::Failure(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

QString Failure::text() const {
    return text_;
}

void fail(const QString& text) {
    throw Failure(text);
}

void log_info(const QString& text, const char* file, int line) {
    QMessageLogger(file, line, nullptr).info().noquote() << text;
}

bool run_guarded(const std::function<void()>& step, const char* file, int line) {
    try {
        step();
        return true;
    } catch (const Failure& e) {
        log_info(e.text(), file, line);
    } catch (const std::exception& e) {
        log_info(QString::fromStdString(e.what()), file, line);
    } catch (...) {
        log_info(QStringLiteral("unknown failure"), file, line);
    }
    return false;
}
