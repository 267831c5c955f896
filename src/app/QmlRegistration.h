#pragma once

// Registers the native types under "Ondrelle" 1.0 and the settings singleton.
void registerQmlTypes();
