/*
 * Defines the one shared opener table, its entries null until installed.
 */
#include "plugins/option_panels.h"

OptionPanelOpeners option_panel_openers;
