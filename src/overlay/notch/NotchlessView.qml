import QtQuick

// The pill hanging from the top edge of a screen without a camera housing; it folds up into the
// edge when hidden.
NotchContainer {
    id: root

    pill: true
    maskTopRadius: !shown ? -2 : notchStyled ? styleTop - 4 : 11
    maskBottomRadius: !shown ? 14 : notchStyled ? styleBottom : 20
    maskHeightFactor: shown ? 1 : 0
    maskWidthFactor: 1
    margin: maskBottomRadius
    horizontalPadding: maskTopRadius
    maskWidth: currentWidth
    // The content follows with an ease-in-out of its own, a little after the pill has started.
    contentDuration: 350
    contentEasing: Easing.InOutQuad
    contentDelay: 150

    onWidthReported: width => {
        if (width !== currentWidth)
            currentWidth = width
    }
}
