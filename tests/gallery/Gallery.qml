import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// Every shared control in its states, one page at a time, for screenshots.
Rectangle {
    id: root
    property string page: "buttons"
    width: 760
    height: 400
    color: "#F7F7FA"

    component Caption: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Theme.grey
    }
    component Card: Rectangle {
        default property alias body: column.data
        property string title
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 12
        color: "white"
        border.width: 1
        border.color: Theme.divider
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10
            Text {
                text: parent.parent.title
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.black
            }
        }
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 20
        sourceComponent: root.page === "buttons" ? buttons
                       : root.page === "indicators" ? indicators
                       : root.page === "inputs" ? inputs
                       : root.page === "selection" ? selection : misc
    }

    Component {
        id: buttons
        GridLayout {
            columns: 2
            columnSpacing: 16
            rowSpacing: 16
            Card {
                title: "ScaleButton"
                ScaleButton { text: "Continue" }
                ScaleButton { text: "Sign in with gloss"; showGradient: true; cornerRadius: 12; fixedHeight: 36 }
                ScaleButton { text: "Outlined"; textColor: Theme.black; backgroundColor: "white"; borderColor: Theme.lightGrey }
                ScaleButton { text: "Loading"; isLoading: true }
                ScaleButton { text: "Disabled"; isDisabled: true }
                Item { Layout.fillHeight: true }
            }
            Card {
                title: "Text, settings and sidebar buttons"
                SimpleScaleButton { text: "Forgot password?" }
                RowLayout {
                    spacing: 8
                    SettingsButton { text: "Change" }
                    SettingsButton { text: "Record shortcut" }
                }
                SidebarButton { text: "Home (hovered)"; objectName: "hoverTarget"; Layout.fillWidth: true }
                SidebarButton { text: "Dictionary"; Layout.fillWidth: true }
                Caption { text: "Pill" }
                ScaleButton { text: "Get started"; cornerRadius: 100; fixedHeight: 36; Layout.maximumWidth: 180 }
                Item { Layout.fillHeight: true }
            }
        }
    }

    Component {
        id: indicators
        GridLayout {
            columns: 2
            columnSpacing: 16
            rowSpacing: 16
            Card {
                title: "AudioLevelBar"
                Repeater {
                    model: [[], [0.1], [0.5], [0.75], [1.0]]
                    RowLayout {
                        required property var modelData
                        Caption { text: "peak " + (modelData.length ? modelData[0] : "none"); Layout.preferredWidth: 80 }
                        AudioLevelBar { audioLevels: modelData }
                    }
                }
                Item { Layout.fillHeight: true }
            }
            Card {
                title: "Progress and check"
                RowLayout {
                    spacing: 16
                    CircularProgressView { percentage: 100 }
                    CircularProgressView { percentage: 42 }
                    CircularProgressView { percentage: 0 }
                    Checkmark { isChecked: true; size: 20 }
                    Checkmark { isChecked: false; size: 20 }
                }
                LinearProgressBar { Layout.fillWidth: true; currentValue: 3; totalValue: 10; description: "Writing styles" }
                LinearProgressBar { Layout.fillWidth: true; currentValue: 4; totalValue: 6; showDividers: true; showLabel: false; barHeight: 6 }
                LinearProgressBar { Layout.fillWidth: true; currentValue: 0; totalValue: 0; showDividers: true }
                Item { Layout.fillHeight: true }
            }
        }
    }

    Component {
        id: inputs
        GridLayout {
            columns: 2
            columnSpacing: 16
            rowSpacing: 16
            Card {
                title: "Text inputs"
                FormTextInput { Layout.fillWidth: true; label: "Email"; placeholder: "you@company.com" }
                FormTextInput { Layout.fillWidth: true; hasIcon: true; placeholder: "Search terms"; text: "" }
                FormTextInput {
                    id: focused
                    Layout.fillWidth: true
                    label: "Full name (focused)"
                    text: "Ada Lovelace"
                    Component.onCompleted: focused.field.forceActiveFocus()
                }
                Item { Layout.fillHeight: true }
            }
            Card {
                title: "Password and editor"
                SecureTextInput { Layout.fillWidth: true; label: "Password"; placeholder: "Password"; text: "hunter22" }
                SecureTextInput { Layout.fillWidth: true; label: "Shown"; isSecureTextEntry: false; text: "hunter22" }
                FocusableTextEditor { editorHeight: 60; placeholder: "What happened?" }
                Item { Layout.fillHeight: true }
            }
        }
    }

    Component {
        id: selection
        GridLayout {
            columns: 1
            rowSpacing: 16
            Card {
                title: "CircleRadioButton"
                RowLayout {
                    spacing: 16
                    Repeater {
                        model: ["Low", "Medium", "High"]
                        RowLayout {
                            required property string modelData
                            spacing: 4
                            CircleRadioButton { buttonID: modelData; selectedID: "Medium" }
                            Text { text: modelData; font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.black }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
            Card {
                title: "TabSwitcher"
                TabSwitcher {
                    Layout.fillWidth: true
                    options: ["Personal messages", "Work messages", "Email", "Other"]
                    selection: "Work messages"
                }
                TabSwitcher {
                    Layout.fillWidth: true
                    options: ["Formal", "Casual", "Very casual"]
                    selection: "none"
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    Component {
        id: misc
        GridLayout {
            columns: 2
            columnSpacing: 16
            rowSpacing: 16
            Card {
                title: "Toggle, dividers, shimmer"
                RowLayout {
                    spacing: 12
                    CustomToggle { isOn: true }
                    CustomToggle { isOn: false }
                    VerticalDivider { Layout.fillHeight: false; Layout.preferredHeight: 24 }
                    Caption { text: Utilities.compactCountText(1299) + " words" }
                }
                HorizontalDivider {}
                Shimmer {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 14
                    Rectangle { width: parent.width; height: 14; radius: 4; color: Theme.lightGrey }
                }
                Shimmer {
                    Layout.preferredWidth: 160
                    Layout.preferredHeight: 14
                    Rectangle { width: parent.width; height: 14; radius: 4; color: Theme.lightGrey }
                }
                RowLayout {
                    spacing: 8
                    Repeater {
                        model: ["8057FF", "#F5A", "FF8800", "2FB463"]
                        Rectangle {
                            required property string modelData
                            width: 22; height: 22; radius: 6
                            color: Utilities.colorFromHex(modelData)
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
            Card {
                title: "Chat bubble"
                ChatBubble { text: "Running late, be there in 10!"; maxWidth: 240 }
                ChatBubble {
                    text: "Sounds good. I pushed the fix for the login bug, can you take a look before the release?"
                    maxWidth: 240
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
