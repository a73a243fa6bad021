import QtQuick
import Tarrow.Components

// A chat bubble holding the style's example, as a personal messenger would show it.
PreviewFrame {
    id: root
    property string example

    previewWidth: 180
    previewHeight: 120

    ChatBubble {
        objectName: "exampleBubble"
        // Centred in the free height, raised by the 11 pt bottom margin.
        x: 14
        width: root.width - 28
        maxWidth: 147
        y: Math.max(0, (root.height - height - 11) / 2)
        text: root.example
    }
}
