#include "dialogs/event_setting_dlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/ip_address.h"
#include "base/text_codec.h"
#include "dialogs/action_range_dlg.h"
#include "dialogs/event_action_dlg.h"
#include "dialogs/sniff_setting_dlg.h"
#include "store/event_kind.h"
#include "ui_event_setting_dlg.h"
#include "views/event_images.h"
#include "views/grid_line_delegate.h"
#include "views/qt_text.h"

namespace halvera {
namespace {

enum EventColumn { COL_EVENT, COL_ENABLED, COL_INFO };
constexpr int EVENT_COLUMN_WIDTHS[] = {110, 70, 130};
constexpr int RANGE_COLUMN_WIDTH = 120;

QString EnabledText(std::int32_t enabled) {
    return enabled != 0 ? QStringLiteral("有効") : QStringLiteral("無効");
}

// A report list as the dialogs show it: grid lines and headers that can be dragged.
void SetUpList(QTreeWidget* list) {
    list->setItemDelegate(new GridLineDelegate(list));
    list->header()->setSectionsMovable(true);
    list->header()->setStretchLastSection(false);
}

QTreeWidgetItem* RangeRow(const IpRange& range) {
    return new QTreeWidgetItem({QString::fromStdString(FormatIp(range.start)),
                                QString::fromStdString(FormatIp(range.end))});
}

QTreeWidgetItem* AllowRow(const AllowedPair& pair) {
    return new QTreeWidgetItem({QString::fromStdString(FormatIp(pair.address)),
                                QString::fromStdString(FormatMac(pair.mac))});
}

}  // namespace

CEventSettingDlg::CEventSettingDlg(Engine& engine, Prompt& prompt,
                                   std::function<void(QWidget* owner)> openMailSettings,
                                   QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CEventSettingDlg>()),
      m_engine(engine),
      m_prompt(prompt),
      m_openMailSettings(std::move(openMailSettings)) {
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Halvera: Event Setting"));
    m_ui->buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    SetUpList(m_ui->events);
    for (int column = COL_EVENT; column <= COL_INFO; ++column) {
        m_ui->events->setColumnWidth(column, EVENT_COLUMN_WIDTHS[column]);
    }
    m_ui->events->headerItem()->setTextAlignment(COL_ENABLED, Qt::AlignCenter);
    SetUpList(m_ui->ranges);
    m_ui->ranges->setColumnWidth(0, RANGE_COLUMN_WIDTH);
    m_ui->ranges->setColumnWidth(1, RANGE_COLUMN_WIDTH);
    SetUpList(m_ui->allowList);
    m_ui->allowList->setColumnWidth(0, RANGE_COLUMN_WIDTH);
    m_ui->allowList->setColumnWidth(1, RANGE_COLUMN_WIDTH + 20);

    FillEvents();
    const bool allNodes = m_engine.Settings().App().ALLEVENT != 0;
    (allNodes ? m_ui->allNodes : m_ui->someNodes)->setChecked(true);
    EnableRanges(!allNodes);
    FillRanges();
    FillAllowList();

    connect(m_ui->events, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditEvent(m_ui->events->indexOfTopLevelItem(item)); });
    connect(m_ui->someNodes, &QRadioButton::toggled, this, &CEventSettingDlg::EnableRanges);
    connect(m_ui->sniff, &QPushButton::clicked, this, &CEventSettingDlg::EditSniffing);
    connect(m_ui->mail, &QPushButton::clicked, this, [this] {
        if (m_openMailSettings) {
            m_openMailSettings(this);
        }
    });
    connect(m_ui->add, &QPushButton::clicked, this, &CEventSettingDlg::AddRange);
    connect(m_ui->remove, &QPushButton::clicked, this, &CEventSettingDlg::DeleteRanges);
    connect(m_ui->allowAdd, &QPushButton::clicked, this, &CEventSettingDlg::AddAllowedPair);
    connect(m_ui->allowRemove, &QPushButton::clicked, this, &CEventSettingDlg::DeleteAllowedPairs);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CEventSettingDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CEventSettingDlg::reject);
}

CEventSettingDlg::~CEventSettingDlg() = default;

QTreeWidget* CEventSettingDlg::EventList() const {
    return m_ui->events;
}
QPushButton* CEventSettingDlg::SniffButton() const {
    return m_ui->sniff;
}
QPushButton* CEventSettingDlg::MailButton() const {
    return m_ui->mail;
}
QRadioButton* CEventSettingDlg::AllNodesButton() const {
    return m_ui->allNodes;
}
QRadioButton* CEventSettingDlg::SomeNodesButton() const {
    return m_ui->someNodes;
}
QTreeWidget* CEventSettingDlg::RangeList() const {
    return m_ui->ranges;
}
QPushButton* CEventSettingDlg::AddButton() const {
    return m_ui->add;
}
QPushButton* CEventSettingDlg::DeleteButton() const {
    return m_ui->remove;
}
QTreeWidget* CEventSettingDlg::AllowList() const {
    return m_ui->allowList;
}
QLineEdit* CEventSettingDlg::AllowAddressEdit() const {
    return m_ui->allowAddress;
}
QLineEdit* CEventSettingDlg::AllowMacEdit() const {
    return m_ui->allowMac;
}
QPushButton* CEventSettingDlg::AllowAddButton() const {
    return m_ui->allowAdd;
}
QPushButton* CEventSettingDlg::AllowDeleteButton() const {
    return m_ui->allowRemove;
}
QLabel* CEventSettingDlg::AllowNote() const {
    return m_ui->allowNote;
}

void CEventSettingDlg::FillEvents() {
    const QList<QPixmap> images = EventImages();
    for (int kind = 0; kind < EVENT_KIND_COUNT; ++kind) {
        auto* row = new QTreeWidgetItem(m_ui->events);
        row->setIcon(COL_EVENT, images.value(kind));
        row->setText(COL_ENABLED, EnabledText(m_engine.ReadEventSettings(kind).enabled));
        row->setTextAlignment(COL_ENABLED, Qt::AlignCenter);
        row->setText(COL_INFO, FromCp932(EventKindText(kind)));
    }
}

void CEventSettingDlg::FillRanges() {
    for (const IpRange& range : m_engine.ListRanges(RangeList::Action)) {
        m_ui->ranges->addTopLevelItem(RangeRow(range));
    }
}

void CEventSettingDlg::EditEvent(int kind) {
    if (kind < 0) {
        return;
    }
    CEventActionDlg dialog(m_engine, m_prompt, kind, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_ui->events->topLevelItem(kind)->setText(COL_ENABLED,
                                                  EnabledText(dialog.Record().enabled));
    }
}

void CEventSettingDlg::EnableRanges(bool someNodes) {
    m_ui->ranges->setEnabled(someNodes);
    m_ui->add->setEnabled(someNodes);
    m_ui->remove->setEnabled(someNodes);
}

void CEventSettingDlg::AddRange() {
    CActionRangeDlg dialog(m_prompt, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_ui->ranges->addTopLevelItem(RangeRow(dialog.Range()));
        m_rangesChanged = true;
    }
}

void CEventSettingDlg::DeleteRanges() {
    qDeleteAll(m_ui->ranges->selectedItems());
    m_rangesChanged = true;
}

void CEventSettingDlg::EditSniffing() {
    CSniffSettingDlg dialog(m_engine, this);
    dialog.exec();
}

void CEventSettingDlg::FillAllowList() {
    const AllowListRead read = m_allowStore.Read();
    for (const AllowedPair& pair : read.pairs) {
        m_ui->allowList->addTopLevelItem(AllowRow(pair));
    }
    QString note;
    if (!read.readable) {
        // Nothing shown could be stored over a file that was never read.
        note = FromCp932(Sjis("ArpAllowDB Access Error。"));
        m_ui->allowAdd->setEnabled(false);
        m_ui->allowRemove->setEnabled(false);
    } else if (!read.skippedLines.empty()) {
        QStringList lines;
        for (int line : read.skippedLines) {
            lines << QString::number(line);
        }
        note = QStringLiteral(
                   "ArpAllowDB.na の %1 行目はIPアドレスとMACアドレスの組では"
                   "ないため使われません（ファイルには残ります）。")
                   .arg(lines.join(QStringLiteral(", ")));
    }
    m_ui->allowNote->setText(note);
    m_ui->allowNote->setVisible(!note.isEmpty());
}

std::vector<AllowedPair> CEventSettingDlg::ShownPairs() const {
    std::vector<AllowedPair> pairs;
    for (int i = 0; i < m_ui->allowList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_ui->allowList->topLevelItem(i);
        AllowedPair pair;
        // The rows were checked as they were added; this reads them back whole.
        CheckAllowedPairText(row->text(0).toStdString(), row->text(1).toStdString(), pair);
        pairs.push_back(pair);
    }
    return pairs;
}

void CEventSettingDlg::AddAllowedPair() {
    AllowedPair pair;
    const std::string refusal = CheckAllowedPairText(ToCp932(m_ui->allowAddress->text()),
                                                     ToCp932(m_ui->allowMac->text()), pair);
    if (!refusal.empty()) {
        ShowStop(m_prompt, refusal);
        return;
    }
    const std::vector<AllowedPair> shown = ShownPairs();
    if (std::find(shown.begin(), shown.end(), pair) != shown.end()) {
        ShowStop(m_prompt, Sjis("登録済みのIPアドレスとMACアドレスの組です。"));
        return;
    }
    m_ui->allowList->addTopLevelItem(AllowRow(pair));
    m_ui->allowAddress->clear();
    m_ui->allowMac->clear();
    m_allowChanged = true;
}

void CEventSettingDlg::DeleteAllowedPairs() {
    const QList<QTreeWidgetItem*> selected = m_ui->allowList->selectedItems();
    if (!selected.isEmpty()) {
        qDeleteAll(selected);
        m_allowChanged = true;
    }
}

void CEventSettingDlg::accept() {
    if (m_allowChanged) {
        const AllowListChange change = m_allowStore.Replace(ShownPairs());
        if (change.outcome != AllowListChange::DONE) {
            ShowStop(m_prompt, change.message);
            return;
        }
        m_allowChanged = false;
    }
    std::optional<std::vector<IpRange>> ranges;
    if (m_rangesChanged) {
        ranges.emplace();
        for (int i = 0; i < m_ui->ranges->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = m_ui->ranges->topLevelItem(i);
            ranges->push_back(
                {InetAddr(row->text(0).toStdString()), InetAddr(row->text(1).toStdString())});
        }
    }
    const CommandResult change = m_engine.ApplyEventNodes(m_ui->allNodes->isChecked(), ranges);
    if (change.outcome == CommandResult::REFUSED) {
        ShowStop(m_prompt, change.message);
        return;
    }
    if (change.outcome == CommandResult::DONE) {
        QDialog::accept();
    }
}

}  // namespace halvera
