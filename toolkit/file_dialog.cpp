#include "toolkit/file_dialog.h"

FileAnswer request_panel_file(LWPanelID panel, const FileRequest &request, FileChoice &choice,
                              HostGlobalFunc lookup,
                              const std::function<void(const FileChoice &)> &on_choice) {
  const FileAnswer answer = request_host_file(request, choice, lookup);
  if (answer == FileAnswer::chosen && on_choice) on_choice(choice);
  bring_panel_to_front(panel);
  return answer;
}
