/*
 * Switches between pages and passes window messages on to the list and its active page.
 */
#include "ui/pages/page_list.h"

#include "common/system/os_version.h"

void clCustomPageList::RefreshTexts() {
  UpdateTexts();
  if (activePage) activePage->UpdateTexts();
}

bool clCustomPageList::SetActivePage(clCustomPage* page) {
  if (page == activePage) return true;
  // Refuses a nested switch, as when a page's Leave or Enter calls back in here.
  if (busy) return false;
  busy = true;
  if (activePage) activePage->Leave();
  activePage = page;
  if (page) {
    // RefreshTexts reaches just the active page, so one that was inactive during a language change
    // catches up here, before it is entered.
    page->UpdateTexts();
    page->Enter();
  }
  busy = false;
  return true;
}

bool AddPage(clCustomPageList* list, clCustomPage* page) {
  if (!list || !page) return false;
  list->AppendChild(page);
  // The owner is set before Create, so the page can reach its list while building.
  page->owner = list;
  if (!page->Create()) return false;
  page->Leave();
  return true;
}

clCustomWinPageList::clCustomWinPageList() { GetOsDescription(); }

void clCustomWinPageList::OnActivateApp() {
  if (activePage) activePage->OnActivateApp();
}

void clCustomWinPageList::HandleMessage(std::uint32_t message, os::WParam wParam, os::LParam lParam,
                                        os::LResult* result) {
  switch (message) {
    case os::kWmPowerBroadcast:
      if (wParam == os::kPbtApmSuspend) OnSuspend();
      if (wParam == os::kPbtApmResumeSuspend) OnResume();
      break;
    case os::kWmActivateApp:
      OnActivateApp();
      break;
    case os::kWmQueryEndSession:
      // Without a result pointer OnQueryEndSession is not called at all.
      if (result) *result = OnQueryEndSession();
      break;
    default:
      break;
  }
}
