import QtQuick
import Qt5Compat.GraphicalEffects

// Sweeps a gradient band diagonally across its content, over and over, to mark it as loading.
// mode: "mask" (content keeps the band's opacity), "overlay" or "background".
Item {
    id: root
    property bool isActive: true
    property real duration: 1.5
    property real delay: 0.25
    property bool autoreverses: false
    property real bandExtent: 0.3
    property string mode: "mask"
    property var gradientColors: [Qt.rgba(0, 0, 0, 0.3), Qt.rgba(0, 0, 0, 1), Qt.rgba(0, 0, 0, 0.3)]
    readonly property real min: 0 - bandExtent
    readonly property real max: 1 + bandExtent
    // 0: the band before the leading corner; 1: past the trailing corner.
    property real phase: 0
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    readonly property bool rightToLeft: LayoutMirroring.enabled
    function startPoint(p) {
        const x0 = rightToLeft ? max : min, x1 = rightToLeft ? 0 : 1
        return Qt.point((x0 + (x1 - x0) * p) * width, (min + (1 - min) * p) * height)
    }
    function endPoint(p) {
        const x0 = rightToLeft ? 1 : 0, x1 = rightToLeft ? min : max
        return Qt.point((x0 + (x1 - x0) * p) * width, (0 + max * p) * height)
    }

    Item {
        id: holder
        anchors.fill: parent
        z: root.mode === "background" ? 1 : 0
    }
    LinearGradient {
        id: band
        anchors.fill: parent
        visible: root.isActive
        z: root.mode === "overlay" ? 2 : 0
        start: root.startPoint(root.phase)
        end: root.endPoint(root.phase)
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.gradientColors[0] }
            GradientStop { position: 0.5; color: root.gradientColors[1] }
            GradientStop { position: 1.0; color: root.gradientColors[2] }
        }
    }
    Loader {
        anchors.fill: parent
        active: root.isActive && root.mode === "mask"
        sourceComponent: OpacityMask {
            source: ShaderEffectSource { sourceItem: holder; hideSource: true; live: true }
            maskSource: ShaderEffectSource { sourceItem: band; hideSource: true; live: true }
        }
    }

    // The first change comes a turn after the view shows, which starts the endless sweep; it runs
    // only while it can be seen, since every tick asks the window for a frame.
    property bool appeared: false
    SequentialAnimation {
        id: sweep
        loops: Animation.Infinite
        running: root.appeared && root.isActive && root.visible && root.Window.visibility !== Window.Hidden
                 && root.Window.visibility !== Window.Minimized
        PauseAnimation { duration: root.delay * 1000 }
        NumberAnimation {
            target: root; property: "phase"; from: 0; to: 1
            duration: root.duration * 1000; easing.type: Easing.Linear
        }
        NumberAnimation {
            target: root; property: "phase"; from: 1; to: 0
            duration: root.autoreverses ? root.duration * 1000 : 0
        }
    }
    Component.onCompleted: Qt.callLater(() => root.appeared = true)
}
