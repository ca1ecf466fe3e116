// The platform's report of an available route, asked every frame; no request
// is sent, and there is no delay or retry: the panel follows the report.
#include "Scripts/InternetChecker.h"

#include "Engine/Services/Reachability.h"

Engine::Ref<InternetChecker> InternetChecker::Instance;
bool InternetChecker::isInternetAvailable = false;

void InternetChecker::Awake() { Instance = Self<InternetChecker>(); }


void InternetChecker::Update() {
  if (Engine::Reachability::Current() != Engine::NetworkReachability::NotReachable) {
    HideNoInternetPanel();
    isInternetAvailable = true;
  } else {
    ShowNoInternetPanel();
    isInternetAvailable = false;
  }
}

void InternetChecker::ShowNoInternetPanel() {
  if (noInternetPanel) noInternetPanel->SetActive(true);
}

void InternetChecker::HideNoInternetPanel() {
  if (noInternetPanel) noInternetPanel->SetActive(false);
}
