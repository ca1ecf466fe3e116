// Which kind of control ButtonScale animates on its object.
#pragma once

enum class UIElementType { Button = 0, Toggle = 1 };
