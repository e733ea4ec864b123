// The plug-ins' option panels live above the plug-ins; the module installs
// the functions that open them when it starts. Until then (and in programs
// that build no panels) an options call changes nothing.
#pragma once

class AirFilterInstance;
class CloudFilterInstance;
class GammaFilterInstance;
class LevelcastInstance;
class OceanShaderInstance;
class FloatwiseInstance;
class OceanDisplacementInstance;

struct OptionPanelOpeners {
  void (*air)(AirFilterInstance &instance) = nullptr;
  void (*cloud)(CloudFilterInstance &instance) = nullptr;
  void (*gamma)(GammaFilterInstance &instance) = nullptr;
  void (*levelcast)(LevelcastInstance &instance) = nullptr;
  void (*shader)(OceanShaderInstance &instance) = nullptr;
  void (*floatwise)(FloatwiseInstance &instance) = nullptr;
  void (*ocean)(OceanDisplacementInstance &instance) = nullptr;
};

extern OptionPanelOpeners option_panel_openers;
