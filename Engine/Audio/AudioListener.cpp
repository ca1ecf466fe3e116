// Hands the listener's world pose to the mixer.
#include "Engine/Audio/AudioListener.h"

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/Scene.h"

namespace Engine {

void AudioListener::Apply() {
  const Transform& t = transform();
  scene().audio().SetListener(t.position(), t.forward(), t.up());
}

}  // namespace Engine
