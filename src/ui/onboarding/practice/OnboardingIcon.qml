import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Controls.impl as Impl

// One of the onboarding pages' own SVG images; `color` tints it, transparent keeps its colours.
Item {
    id: root
    property string name
    property real size: 16
    property color color: "transparent"
    property int fillMode: Image.PreserveAspectFit

    implicitWidth: size
    implicitHeight: size

    Impl.IconImage {
        anchors.fill: parent
        source: root.name.length > 0 ? Qt.resolvedUrl("icons/" + root.name + ".svg") : ""
        sourceSize: Qt.size(Math.ceil(root.width * 2), Math.ceil(root.height * 2))
        color: root.color
        fillMode: root.fillMode
        smooth: true
    }
}
