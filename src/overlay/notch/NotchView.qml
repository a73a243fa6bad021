import QtQuick

// The shape grown out of the camera housing: never narrower than the housing plus its flares.
NotchContainer {
    id: root

    // Recent measured widths, newest last.
    property list<real> widthHistory: []
    readonly property int maxHistoryEntries: 10

    pill: false
    maskTopRadius: !shown ? 6 : notchStyled ? styleTop : 15
    maskBottomRadius: !shown ? 14 : notchStyled ? styleBottom : 20
    maskHeightFactor: 1
    margin: maskBottomRadius
    horizontalPadding: maskTopRadius
    minimumWidth: notch.notchSize.width + (!shown ? 12 : notchStyled ? 2 * styleTop : 30)
    maskWidth: shown && currentWidth > minimumWidth ? currentWidth : minimumWidth

    onWidthReported: width => {
        if (width === currentWidth)
            return
        currentWidth = width
        widthHistory = widthHistory.concat([width]).slice(-maxHistoryEntries)
    }
}
