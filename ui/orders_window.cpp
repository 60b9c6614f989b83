#include "ui/orders_window.h"

#include "base/operator_messages.h"
#include "orders/order_csv.h"
#include "orders/order_set.h"
#include "ui/orders_runner.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTableWidget* table(const QStringList& headers, const char* name, QWidget* parent) {
    auto* t = new QTableWidget(0, headers.size(), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QLineEdit* line_edit(const QString& placeholder, const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(placeholder);
    return e;
}

// "" for the full size, which a plain couplet has.
QString size_text(double size) {
    return size == OrderSet{}.size ? QString() : QString::number(size);
}

QString line_name(int line) {
    return line == 0 ? QStringLiteral("上联") : QStringLiteral("下联");
}

} // namespace

OrdersWindow::OrdersWindow(OrdersRunner& runner_in, std::function<TypedCoupletLimits()> limits_in,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), runner(runner_in), limits(std::move(limits_in)) {
    setObjectName(QStringLiteral("OrdersWindow"));
    setWindowTitle(QStringLiteral("订单"));
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);

    auto* add_row = new QHBoxLayout;
    upper_edit = new QLineEdit(this);
    upper_edit->setObjectName(QStringLiteral("upper_edit"));
    upper_edit->setPlaceholderText(QStringLiteral("上联"));
    lower_edit = new QLineEdit(this);
    lower_edit->setObjectName(QStringLiteral("lower_edit"));
    lower_edit->setPlaceholderText(QStringLiteral("下联"));
    QPushButton* add = button(QStringLiteral("添加"), "add_button", this);
    QPushButton* import = button(QStringLiteral("导入CSV…"), "import_button", this);
    add_row->addWidget(upper_edit);
    add_row->addWidget(lower_edit);
    add_row->addWidget(add);
    add_row->addWidget(import);
    layout->addLayout(add_row);

    // The rest of a whole set, left empty for a plain couplet.
    auto* set_row = new QHBoxLayout;
    scroll_edit = line_edit(QStringLiteral("横批"), "scroll_edit", this);
    size_box = new QSpinBox(this);
    size_box->setObjectName(QStringLiteral("size_box"));
    size_box->setRange(static_cast<int>(least_character_size),
                       static_cast<int>(full_character_size));
    size_box->setValue(static_cast<int>(full_character_size));
    size_box->setPrefix(QStringLiteral("字号 "));
    recipient_edit = line_edit(QStringLiteral("上款"), "recipient_edit", this);
    name_edit = line_edit(QStringLiteral("下款署名"), "name_edit", this);
    set_row->addWidget(scroll_edit);
    set_row->addWidget(size_box);
    set_row->addWidget(recipient_edit);
    set_row->addWidget(name_edit);
    layout->addLayout(set_row);

    queue_table = table({QStringLiteral("编号"), QStringLiteral("上联"), QStringLiteral("下联"),
                         QStringLiteral("横批"), QStringLiteral("字号"), QStringLiteral("上款"),
                         QStringLiteral("下款"), QStringLiteral("状态")},
                        "queue_table", this);
    layout->addWidget(new QLabel(QStringLiteral("待写订单"), this));
    layout->addWidget(queue_table, 3);

    auto* queue_row = new QHBoxLayout;
    QPushButton* up = button(QStringLiteral("上移"), "up_button", this);
    QPushButton* down = button(QStringLiteral("下移"), "down_button", this);
    QPushButton* remove = button(QStringLiteral("删除"), "remove_button", this);
    QPushButton* hold = button(QStringLiteral("暂缓/恢复"), "hold_button", this);
    taking_button = button(QStringLiteral("开始接单"), "taking_button", this);
    paper_button = button(QStringLiteral("换纸完成"), "paper_button", this);
    auto_feed_box = new QCheckBox(QStringLiteral("自动送纸"), this);
    auto_feed_box->setObjectName(QStringLiteral("auto_feed_box"));
    for (QWidget* w : std::initializer_list<QWidget*>{up, down, remove, hold, taking_button,
                                                      paper_button, auto_feed_box})
        queue_row->addWidget(w);
    layout->addLayout(queue_row);
    status_label = new QLabel(this);
    status_label->setObjectName(QStringLiteral("status_label"));
    layout->addWidget(status_label);

    history_table = table({QStringLiteral("完成时间"), QStringLiteral("用时"),
                           QStringLiteral("上联"), QStringLiteral("下联"), QStringLiteral("预览")},
                          "history_table", this);
    layout->addWidget(new QLabel(QStringLiteral("已写订单"), this));
    history_table->setIconSize(QSize(160, 64));
    layout->addWidget(history_table, 2);

    connect(add, &QPushButton::clicked, this, &OrdersWindow::add_typed);
    connect(import, &QPushButton::clicked, this, &OrdersWindow::choose_csv_file);
    connect(up, &QPushButton::clicked, this, [this] { move_selected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move_selected(1); });
    connect(remove, &QPushButton::clicked, this, &OrdersWindow::remove_selected);
    connect(hold, &QPushButton::clicked, this, &OrdersWindow::hold_selected);
    connect(taking_button, &QPushButton::clicked, this, [this] {
        if (runner.phase() == OrdersRunner::Phase::stopped)
            runner.start_taking();
        else
            runner.stop_taking();
    });
    connect(paper_button, &QPushButton::clicked, &runner, &OrdersRunner::paper_changed);
    connect(auto_feed_box, &QCheckBox::toggled, &runner, &OrdersRunner::set_auto_paper_feed);
    connect(&runner, &OrdersRunner::changed, this, &OrdersWindow::show_state, Qt::QueuedConnection);
    connect(&runner, &OrdersRunner::journal_failed, this, [](const QString&) {
        show_hint(QStringLiteral("订单记录无法写入磁盘，断电后可能丢失进度"));
    });
    show_state();
}

void OrdersWindow::show_state() {
    const OrdersState state = runner.book().state();
    const QString selected = selected_id();
    queue_table->setRowCount(static_cast<int>(state.queue.orders().size()));
    int row = 0;
    int select_row = -1;
    for (const Order& o : state.queue.orders()) {
        QString status = o.held ? QStringLiteral("暂缓") : QStringLiteral("待写");
        if (state.running && state.running->order_id == o.id)
            status = QStringLiteral("书写中：%1第%2字")
                         .arg(line_name(state.running->line))
                         .arg(state.running->character + 1);
        const QStringList cells{
            o.id,       o.upper, o.lower, o.set.scroll, size_text(o.set.size), o.set.recipient,
            o.set.name, status};
        for (int c = 0; c < cells.size(); ++c)
            queue_table->setItem(row, c, new QTableWidgetItem(cells[c]));
        if (o.id == selected)
            select_row = row;
        ++row;
    }
    if (select_row >= 0)
        queue_table->selectRow(select_row);
    history_table->setRowCount(static_cast<int>(state.history.size()));
    row = 0;
    // The newest first.
    for (auto it = state.history.rbegin(); it != state.history.rend(); ++it, ++row) {
        const QStringList cells{
            it->finished.toLocalTime().toString(QStringLiteral("MM-dd HH:mm:ss")),
            QStringLiteral("%1 秒").arg(it->seconds, 0, 'f', 0), it->order.upper, it->order.lower,
            QFileInfo(it->preview_path).fileName()};
        for (int c = 0; c < cells.size(); ++c)
            history_table->setItem(row, c, new QTableWidgetItem(cells[c]));
        // The picture and its name; its folder, beside the journal, in the tooltip.
        if (!it->preview_path.isEmpty()) {
            history_table->item(row, 4)->setIcon(QIcon(it->preview_path));
            history_table->item(row, 4)->setToolTip(it->preview_path);
        }
    }
    history_table->resizeColumnsToContents();
    history_table->resizeRowsToContents();
    queue_table->resizeColumnsToContents();
    const OrdersRunner::Phase phase = runner.phase();
    taking_button->setText(phase == OrdersRunner::Phase::stopped ? QStringLiteral("开始接单")
                                                                 : QStringLiteral("停止接单"));
    paper_button->setEnabled(phase == OrdersRunner::Phase::waiting_for_paper);
    auto_feed_box->setChecked(runner.auto_paper_feed());
    switch (phase) {
    case OrdersRunner::Phase::stopped:
        status_label->setText(QStringLiteral("未接单"));
        break;
    case OrdersRunner::Phase::idle:
        status_label->setText(QStringLiteral("等待订单"));
        break;
    case OrdersRunner::Phase::writing:
        status_label->setText(QStringLiteral("书写中"));
        break;
    case OrdersRunner::Phase::waiting_for_paper:
        status_label->setText(QStringLiteral("请换纸，然后按“换纸完成”"));
        break;
    }
}

QString OrdersWindow::selected_id() const {
    const QList<QTableWidgetItem*> items = queue_table->selectedItems();
    return items.isEmpty() ? QString() : queue_table->item(items.front()->row(), 0)->text();
}

void OrdersWindow::add_typed() {
    const TypedCoupletCheck check =
        check_typed_couplet(upper_edit->text(), lower_edit->text(), limits());
    if (!check.couplet) {
        show_hint(check.refusal);
        return;
    }
    OrderSet set{scroll_edit->text(), static_cast<double>(size_box->value()),
                 recipient_edit->text(), name_edit->text()};
    const QString refusal = check_order_set(check.couplet->upper, check.couplet->lower, set,
                                            limits(), QDate::currentDate());
    if (!refusal.isEmpty()) {
        show_hint(refusal);
        return;
    }
    runner.add_order(check.couplet->upper, check.couplet->lower, set);
    for (QLineEdit* e : {upper_edit, lower_edit, scroll_edit, recipient_edit, name_edit})
        e->clear();
    size_box->setValue(static_cast<int>(full_character_size));
}

int OrdersWindow::import_csv_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        show_hint(QStringLiteral("无法读取文件：%1").arg(path));
        return 0;
    }
    const CsvImport csv = import_orders_csv(file.read(order_csv_max_bytes + 1), limits());
    if (!csv.refusal.isEmpty()) {
        show_hint(csv.refusal);
        return 0;
    }
    for (const CsvOrder& o : csv.orders)
        runner.add_order(o.upper, o.lower, o.set);
    if (!csv.refused_rows.isEmpty()) {
        QStringList shown = csv.refused_rows.mid(0, 20);
        if (csv.refused_rows.size() > shown.size())
            shown << QStringLiteral("……另有%1行").arg(csv.refused_rows.size() - shown.size());
        show_hint(QStringLiteral("已导入%1个订单，以下各行未导入：\n").arg(csv.orders.size()) +
                  shown.join(QLatin1Char('\n')));
    }
    return static_cast<int>(csv.orders.size());
}

void OrdersWindow::choose_csv_file() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入订单"), QString(),
                                                      QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        import_csv_file(path);
}

void OrdersWindow::move_selected(int by) {
    const QString id = selected_id();
    if (id.isEmpty())
        return;
    runner.change([&](OrdersState& s) { s.queue.move(id, s.queue.index_of(id) + by); });
    show_state();
}

void OrdersWindow::remove_selected() {
    const QString id = selected_id();
    const OrdersState state = runner.book().state();
    if (id.isEmpty())
        return;
    if (state.running && state.running->order_id == id) {
        show_hint(QStringLiteral("正在书写的订单不能删除"));
        return;
    }
    runner.change([&](OrdersState& s) { s.queue.remove(id); });
    show_state();
}

void OrdersWindow::hold_selected() {
    const QString id = selected_id();
    if (id.isEmpty())
        return;
    runner.change([&](OrdersState& s) {
        if (const std::optional<Order> o = s.queue.find(id))
            s.queue.set_held(id, !o->held);
    });
    show_state();
}
