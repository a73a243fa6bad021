pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tarrow.Notch
import Tarrow.RecordingNotch

// What the recording notch shows in one 24-high row: the icon of the application being dictated
// into, level bars while the microphone opens and records, three pulsing dots while the transcript
// is made, and a lock (hands-free) or bolt (command) at the end.
Item {
    id: root

    required property NotchViewModel viewModel
    // Set by the notch engine: the resolved silhouette.
    property dynamicNotchStyle notchStyle

    readonly property color barGrey: "#808080"
    readonly property color handsFreeYellow: "#FFCC00"
    readonly property color tarrowPurple: "#8B6CFF"

    readonly property int status: viewModel.status
    readonly property bool modeFlag: viewModel.mode !== NotchViewModel.Normal
    readonly property real contentWidth: viewModel.mainScreenWidth * (notchStyle.isNotch ? 0.152 : 0.079)
                                         + (modeFlag ? 60 : 0)
    // A switch between an ordinary and a hands-free or command dictation replaces the row.
    readonly property string identity: "notch-" + (modeFlag ? "true" : "false")
    readonly property Item row: rows.count > 0 ? rows.itemAt(0) : null

    implicitWidth: contentWidth
    implicitHeight: 24

    Component.onCompleted: viewModel.refreshAppLogo()

    Repeater {
        id: rows
        model: [root.identity]
        delegate: RowLayout {
            id: contentRow
            objectName: "notchRow"
            x: (root.width - width) / 2
            y: (root.height - height) / 2
            width: root.contentWidth
            height: 24
            spacing: 8

            readonly property bool showsIcon: root.status === NotchViewModel.Initializing
                                              || root.status === NotchViewModel.Recording
                                              || root.status === NotchViewModel.Transcribing
            readonly property bool showsBars: root.status === NotchViewModel.Initializing
                                              || root.status === NotchViewModel.Recording
            readonly property bool showsDots: root.status === NotchViewModel.Transcribing

            Item {
                id: appIcon
                objectName: "appIcon"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 18
                implicitHeight: 18
                opacity: contentRow.showsIcon ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }

                LogoImage {
                    objectName: "appLogo"
                    anchors.fill: parent
                    image: root.viewModel.appLogo
                    visible: root.viewModel.hasAppLogo
                }
                // No frontmost application, or one without an icon.
                Rectangle {
                    objectName: "logoPlaceholder"
                    anchors.fill: parent
                    radius: 9
                    color: "white"
                    visible: !root.viewModel.hasAppLogo
                    Text {
                        anchors.centerIn: parent
                        text: "?"
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: "black"
                    }
                }
            }

            Item { Layout.fillWidth: true }

            Row {
                id: bars
                objectName: "levelBars"
                Layout.alignment: Qt.AlignVCenter
                spacing: 1
                visible: contentRow.showsBars
                height: 12
                Repeater {
                    model: 5
                    Rectangle {
                        required property int index
                        readonly property real level: {
                            if (!root) return 0 // the levels moved while the old row is torn down
                            const levels = root.viewModel.audioLevels
                            return index < levels.length ? Math.max(0, Math.min(1, levels[index])) : 0
                        }
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined // no parent while the delegate is torn down
                        width: 3
                        radius: 1.5
                        antialiasing: true
                        color: root.status === NotchViewModel.Recording ? Qt.rgba(1, 1, 1, 0.8)
                                                                         : Qt.rgba(0.5, 0.5, 0.5, 0.5)
                        height: root.status === NotchViewModel.Recording ? level * 12 : 5
                        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }
                        Behavior on height {
                            NumberAnimation {
                                duration: root.status === NotchViewModel.Recording ? 220 : 300
                                easing.type: Easing.InOutQuad
                            }
                        }
                    }
                }
            }

            Row {
                id: dots
                objectName: "dots"
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                height: 6
                opacity: contentRow.showsDots ? 1 : 0
                visible: opacity > 0
                property bool waveAnimating: false
                onVisibleChanged: waveAnimating = visible
                Component.onCompleted: waveAnimating = visible
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
                Repeater {
                    model: 3
                    Rectangle {
                        id: dot
                        required property int index
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        width: 2
                        height: 4
                        radius: 1
                        color: Qt.rgba(1, 1, 1, 0.8)
                        transform: Scale {
                            id: pulse
                            origin.x: dot.width / 2
                            origin.y: dot.height / 2
                            yScale: 0.5
                        }
                        // One after the other, 0.1 s apart, up and down for as long as the dots show.
                        SequentialAnimation {
                            running: dots.waveAnimating
                            onStopped: pulse.yScale = 0.5
                            PauseAnimation { duration: dot.index * 100 }
                            SequentialAnimation {
                                loops: Animation.Infinite
                                NumberAnimation { target: pulse; property: "yScale"; to: 1.2; duration: 300; easing.type: Easing.InOutQuad }
                                NumberAnimation { target: pulse; property: "yScale"; to: 0.5; duration: 300; easing.type: Easing.InOutQuad }
                            }
                        }
                    }
                }
            }

            Item {
                id: modeIcon
                objectName: "modeIcon"
                readonly property string symbol: root.viewModel.mode === NotchViewModel.HandsFree ? "lock.fill"
                                               : root.viewModel.mode === NotchViewModel.Copilot ? "bolt.fill" : ""
                Layout.alignment: Qt.AlignVCenter
                Layout.leftMargin: 4
                visible: symbol.length > 0
                implicitWidth: 12
                implicitHeight: 12
                SymbolIcon {
                    id: symbolIcon
                    anchors.fill: parent
                    name: modeIcon.symbol
                    size: 12
                    color: modeIcon.symbol === "bolt.fill" ? root.tarrowPurple : root.handsFreeYellow
                    visible: false
                }
                DropShadow {
                    anchors.fill: symbolIcon
                    source: symbolIcon
                    horizontalOffset: 0
                    verticalOffset: 0
                    radius: 4
                    samples: 9
                    color: Qt.rgba(1, 0.8, 0, 0.6)
                    transparentBorder: true
                }
            }
        }
    }
}
