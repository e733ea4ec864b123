/*
 * Stores seven panel functions in the shared option_panel_openers table, through which panels are
 * opened without their headers being included; until install_option_panels has run, the entries do
 * not yet point to these functions.
 */
#include "panels/option_panels_install.h"

#include "panels/air_panel.h"
#include "panels/cloud_panel.h"
#include "panels/floatwise_panel.h"
#include "panels/gamma_panel.h"
#include "panels/levelcast_panel.h"
#include "panels/ocean_panel.h"
#include "panels/shader_panel.h"
#include "plugins/option_panels.h"

void install_option_panels() {
  option_panel_openers.air = open_air_panel;
  option_panel_openers.cloud = open_cloud_panel;
  option_panel_openers.gamma = open_gamma_panel;
  option_panel_openers.levelcast = open_levelcast_panel;
  option_panel_openers.shader = open_shader_panel;
  option_panel_openers.floatwise = open_floatwise_panel;
  option_panel_openers.ocean = run_ocean_options_panel;
}
