#include "ui/operator_texts.h"

#include "job/write_word.h"
#include "link/data_receive.h"
#include "link/link_notices.h"

QString link_notice_text(int notice) {
    switch (static_cast<LinkNotice>(notice)) {
    case LinkNotice::packet_value_out_of_range:
        return QStringLiteral("参数范围在0-255");
    case LinkNotice::table_position_out_of_range:
        return QStringLiteral("滑动台范围在0-1200");
    case LinkNotice::table_position_invalid:
        return QStringLiteral("参数有误");
    }
    return QString();
}

QString link_loss_text(int loss) {
    return static_cast<LinkLoss>(loss) == LinkLoss::silence ? QStringLiteral("连接失败")
                                                            : QStringLiteral("与机械臂连接中断");
}

QString job_end_text(int cause) {
    switch (static_cast<JobEnd>(cause)) {
    case JobEnd::no_sliding_table:
        return QStringLiteral("没有检查到滑动台");
    case JobEnd::zero_not_reached:
        return QStringLiteral("机械臂未回到零点");
    case JobEnd::movement_not_arrived:
        return QStringLiteral("机械臂未到达目标位置，写字已停止");
    case JobEnd::table_not_answering:
        return QStringLiteral("滑动台无响应");
    case JobEnd::send_failed:
        return QStringLiteral("发送指令失败");
    case JobEnd::stroke_failed:
        return QStringLiteral("笔画数据有误，写字已停止");
    case JobEnd::running:
    case JobEnd::finished:
    case JobEnd::cancelled:
    case JobEnd::halted:
    case JobEnd::link_lost:
    case JobEnd::step_failed:
        break;
    }
    return QString();
}
