import QtQuick
import Tarrow.Settings
import QtQuick.Layouts
import Tarrow.Components

// The "Style Matching" page: the master switch, the category tabs and the selected category's cards.
Item {
    id: root
    required property NewPersonalizationViewModel viewModel
    required property PersonalizationStore preferences

    implicitWidth: 800
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        x: 24
        y: 16
        width: root.width - 48
        spacing: 32

        PageHeader {
            title: "Style Matching"
            description: "Tarrow learns from your writing style and preferences to improve your dictation experience.\nThese insights help Tarrow adapt to your unique voice and communication patterns."
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 24

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ColumnLayout {
                    spacing: 6
                    Text {
                        text: "Enable Style Matching"
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        color: Theme.black
                    }
                    Text {
                        text: "Your edits make Tarrow smarter."
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.black
                        opacity: 0.6
                    }
                }
                Item { Layout.fillWidth: true }
                CustomToggle {
                    objectName: "styleMatchingSwitch"
                    isOn: root.viewModel.personalizationEnabled
                    onToggled: on => root.viewModel.personalizationEnabled = on
                }
            }
            TabSwitcher {
                objectName: "categoryTabs"
                Layout.fillWidth: true
                options: root.viewModel.tabTitles
                selection: root.viewModel.selectedTabTitle
                enabled: root.viewModel.personalizationEnabled
                opacity: enabled ? 1 : 0.4
                onSelected: title => {
                    root.viewModel.selectedTabTitle = title
                    // The tab bar set its own selection; follow the model again.
                    selection = Qt.binding(() => root.viewModel.selectedTabTitle)
                }
            }
            Loader {
                objectName: "categoryPanel"
                Layout.fillWidth: true
                enabled: root.viewModel.personalizationEnabled
                opacity: enabled ? 1 : 0.4
                sourceComponent: root.viewModel.selectedTab === PersonalizationStore.WorkMessaging ? workPanel
                    : root.viewModel.selectedTab === PersonalizationStore.Email ? emailPanel : casualPanel
            }
        }
    }

    Component { id: casualPanel; NewCasualContentView { preferences: root.preferences } }
    Component { id: workPanel; NewWorkMessagesContentView { preferences: root.preferences } }
    Component { id: emailPanel; NewEmailContentView { preferences: root.preferences } }
}
