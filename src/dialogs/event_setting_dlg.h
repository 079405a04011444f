#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "lists/prompt.h"
#include "monitor/engine.h"
#include "store/allow_list_store.h"

namespace Ui {
class CEventSettingDlg;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace halvera {

// The event settings: one row per event kind with its enabled state (a double click edits the
// kind's actions, stored at once), the sniffing and mail settings behind their buttons, the
// ARP allow-list (address and MAC pairs that never raise the ARP spoofing event), and the
// nodes the actions apply to: all, or those inside the action node ranges. OK stores the
// allow-list and the ranges (each only when it changed) and ALLEVENT, saves the settings and
// refreshes the settings information list; Cancel stores none of these.
class CEventSettingDlg : public QDialog {
    Q_OBJECT

  public:
    // openMailSettings runs the mail settings dialog with this dialog as its owner.
    CEventSettingDlg(Engine& engine, Prompt& prompt,
                     std::function<void(QWidget* owner)> openMailSettings,
                     QWidget* parent = nullptr);
    ~CEventSettingDlg() override;

    QTreeWidget* EventList() const;
    QPushButton* SniffButton() const;
    QPushButton* MailButton() const;
    QRadioButton* AllNodesButton() const;
    QRadioButton* SomeNodesButton() const;
    QTreeWidget* RangeList() const;
    QPushButton* AddButton() const;
    QPushButton* DeleteButton() const;
    QTreeWidget* AllowList() const;
    QLineEdit* AllowAddressEdit() const;
    QLineEdit* AllowMacEdit() const;
    QPushButton* AllowAddButton() const;
    QPushButton* AllowDeleteButton() const;
    QLabel* AllowNote() const;
    bool RangesChanged() const { return m_rangesChanged; }

  public slots:
    void accept() override;

  private:
    void FillEvents();
    void FillRanges();
    void EditEvent(int kind);
    void EnableRanges(bool someNodes);
    void AddRange();
    void DeleteRanges();
    void EditSniffing();
    void FillAllowList();
    void AddAllowedPair();
    void DeleteAllowedPairs();
    // The pairs as the list shows them, in its order.
    std::vector<AllowedPair> ShownPairs() const;

    std::unique_ptr<Ui::CEventSettingDlg> m_ui;
    Engine& m_engine;
    Prompt& m_prompt;
    std::function<void(QWidget*)> m_openMailSettings;
    bool m_rangesChanged = false;
    AllowListStore m_allowStore;
    bool m_allowChanged = false;
};

}  // namespace halvera
