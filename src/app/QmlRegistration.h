#pragma once

// Registers the module "Ondrelle" 1.0: the native types its documents use and the singletons.
void registerQmlTypes();
