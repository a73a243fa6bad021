import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Dashboard

// Not "Bound": some of its components are instantiated outside this file.
// The dashboard's page switcher: logo, pages, badges, "Fast Dictation", update banner, bottom pages.
Rectangle {
    id: root
    required property SidebarViewModel model
    // The dashboard's page name; a text no row carries leaves every row plain.
    property string selection
    property bool productHunt: false
    signal select(string title)
    signal showIosOverlay()

    implicitWidth: 220
    Layout.preferredWidth: 220
    Layout.maximumWidth: 220
    color: "#F4F3F8"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16; anchors.rightMargin: 16; anchors.topMargin: 16; anchors.bottomMargin: 24
        spacing: 20

        SimpleScaleButton {
            objectName: "logo"
            contentItem: RowLayout {
                spacing: 8
                Image {
                    source: Qt.resolvedUrl("../Components/icons/FullTarrowLogoDark.svg")
                    sourceSize.height: 48
                    Layout.preferredHeight: 24
                    Layout.preferredWidth: 96
                    fillMode: Image.PreserveAspectFit
                }
                Rectangle {
                    objectName: "affiliateBadge"
                    visible: root.model.isAffiliate
                    implicitWidth: affiliate.implicitWidth + 16
                    implicitHeight: affiliate.implicitHeight + 4
                    radius: 6
                    color: "#D4A72C" // "Gold"
                    border.color: Qt.rgba(0.83, 0.65, 0.17, 0.7)
                    Text { id: affiliate; anchors.centerIn: parent; text: "AFFILIATE"; color: "white"
                           font.family: Theme.fontFamily; font.pixelSize: 10; font.bold: true }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.model.navigationItems
                delegate: PageRow {
                    required property var modelData
                    iconName: modelData.icon
                    title: modelData.title
                    selected: root.selection === modelData.title
                    onClicked: root.select(modelData.title)
                    PointingHandCursor {}
                }
            }
        }

        Item { Layout.fillHeight: true }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16

            SimpleScaleButton {
                objectName: "iosBadge"
                Layout.alignment: Qt.AlignHCenter
                contentItem: RowLayout {
                    spacing: 24
                    RowLayout {
                        spacing: 8
                        Layout.topMargin: 8; Layout.bottomMargin: 8; Layout.leftMargin: 8
                        Image { source: Qt.resolvedUrl("../Components/icons/AppleLogo.svg"); sourceSize: Qt.size(56, 56)
                                Layout.preferredWidth: 28; Layout.preferredHeight: 28 }
                        ColumnLayout {
                            spacing: 2
                            Text { text: "NOW ON iOS"; font.family: Theme.fontFamily; font.pixelSize: 10; font.weight: Font.Medium; color: "black" }
                            Text { text: "Download Tarrow"; font.family: Theme.fontFamily; font.pixelSize: 12; font.bold: true; color: "#7B61FF" }
                        }
                    }
                    Icon { name: "chevron.right"; size: 12; color: "#7B61FF"; Layout.rightMargin: 8 }
                }
                background: Rectangle { radius: 8; color: "white"; border.color: Qt.rgba(0x80 / 255, 0x57 / 255, 1, 0.4) }
                onClicked: { root.showIosOverlay(); root.model.iosBadgeClicked() }
            }

            SimpleScaleButton {
                objectName: "productHuntBadge"
                visible: root.productHunt
                Layout.fillWidth: true
                contentItem: RowLayout {
                    spacing: 24
                    RowLayout {
                        spacing: 8
                        Layout.topMargin: 8; Layout.bottomMargin: 8; Layout.leftMargin: 12
                        Image { source: Qt.resolvedUrl("../Components/icons/ProductHunt2.svg"); sourceSize: Qt.size(56, 56)
                                Layout.preferredWidth: 28; Layout.preferredHeight: 28 }
                        ColumnLayout {
                            spacing: 2
                            Text { text: "WE'RE LIVE ON"; font.family: Theme.fontFamily; font.pixelSize: 10; font.bold: true; color: "#EA532B" }
                            Text { text: "Product Hunt"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Black; color: "#EA532B" }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Icon { name: "chevron.right"; size: 12; color: "#EA532B"; Layout.rightMargin: 12 }
                }
                background: Rectangle {
                    radius: 8; color: "white"; border.color: "#EA532B"
                    Rectangle {
                        id: dot
                        width: 10; height: 10; radius: 5; color: "#34C759"
                        x: parent.width - 5 + 3 - width / 2 - 2; y: -5 - 3 + 3
                        SequentialAnimation on opacity {
                            loops: Animation.Infinite
                            // A running animation asks for a frame on every tick, shown or not.
                            running: dot.visible && dot.Window.visibility !== Window.Hidden
                                     && dot.Window.visibility !== Window.Minimized
                            NumberAnimation { from: 0.3; to: 1.0; duration: 900; easing.type: Easing.InOutQuad }
                            NumberAnimation { from: 1.0; to: 0.3; duration: 900; easing.type: Easing.InOutQuad }
                        }
                    }
                }
                onClicked: root.model.openProductHunt()
            }

            Rectangle {
                objectName: "fastDictationCard"
                Layout.fillWidth: true
                implicitHeight: fastColumn.implicitHeight + 24
                radius: 8
                color: "white"
                border.color: Theme.divider
                ColumnLayout {
                    id: fastColumn
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    Text { text: "Fast Dictation"; font.family: Theme.fontFamily; font.pixelSize: 13; font.weight: Font.Medium; color: Theme.black }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: "Enable faster dictation speeds"
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily; font.pixelSize: 11; color: Theme.grey
                        }
                        CustomToggle {
                            objectName: "fastToggle"
                            scale: 0.85
                            isOn: root.model.fastTranscriptionEnabled
                            onToggled: on => root.model.fastTranscriptionEnabled = on
                        }
                    }
                }
            }

            ScaleButton {
                objectName: "updateBanner"
                visible: root.model.hasNewerVersion
                Layout.fillWidth: true
                textColor: Theme.black
                backgroundColor: "white"
                borderColor: Theme.divider
                fixedHeight: 32
                isDisabled: !root.model.canCheckForUpdates
                enabled: root.model.canCheckForUpdates
                opacity: root.model.canCheckForUpdates ? 1.0 : 0.6
                label: Component {
                    RowLayout {
                        spacing: 8
                        Rectangle {
                            width: 6; height: 6; radius: 3; color: "#34C759"
                            Rectangle {
                                id: ring
                                anchors.centerIn: parent; width: 7.2; height: 7.2; radius: 3.6
                                color: "transparent"; border.color: Qt.rgba(0.2, 0.78, 0.35, 0.3)
                                SequentialAnimation on opacity {
                                    loops: Animation.Infinite
                                    running: ring.visible && ring.Window.visibility !== Window.Hidden
                                             && ring.Window.visibility !== Window.Minimized
                                    NumberAnimation { from: 0.8; to: 0.2; duration: 1500 }
                                    NumberAnimation { from: 0.2; to: 0.8; duration: 1500 }
                                }
                            }
                        }
                        Text { text: "New Update Available!"; elide: Text.ElideRight
                               font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.black }
                    }
                }
                onClicked: root.model.checkForUpdates()
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(0.56, 0.55, 0.6, 0.3) }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: root.model.bottomNavigationItems
                    delegate: PageRow {
                        required property var modelData
                        iconName: modelData.icon
                        title: modelData.title
                        selected: root.selection === modelData.title
                        onClicked: root.select(modelData.title)
                    }
                }
            }
        }
    }

    Text {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.bottomMargin: 4
        text: root.model.versionText
        font.family: Theme.fontFamily; font.pixelSize: 8; color: Theme.grey
    }
}
