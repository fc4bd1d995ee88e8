// The operator screens, registered by their class names so the windows' route tables find them.
#pragma once

namespace quenbal::screens {

// Registers every screen's frame class; call once before the first window is activated.
void RegisterScreens();
// Only the update screen: what the point-of-sale window shows of the operator screens.
void RegistrarTelaAtualizacao();

}  // namespace quenbal::screens
