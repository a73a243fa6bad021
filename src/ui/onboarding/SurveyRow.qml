import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// One survey answer: a radio button and its text; the whole row takes the click.
SimpleScaleButton {
    id: root
    property string answer
    property string selected
    signal choose(string answer)

    objectName: "answer_" + answer
    Layout.fillWidth: true
    onClicked: root.choose(root.answer)

    contentItem: RowLayout {
        spacing: 12
        CircleRadioButton {
            buttonID: root.answer
            selectedID: root.selected
            onSelected: root.choose(root.answer)
        }
        Text {
            Layout.fillWidth: true
            text: root.answer
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.black
            opacity: 0.9
        }
    }
}
