#pragma once
// The yardstick of the HTTP benchmarks: a POST through bare libcurl on one easy handle, set up
// once and reused, with the header lines and body given, the answer collected into a string.

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <vector>

namespace bench {

class BareCurlPost {
 public:
  // `body` must outlive the object (curl reads it in place).
  BareCurlPost(const std::string& url, const std::vector<std::string>& headerLines, std::string_view body)
      : url_(url) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    easy = curl_easy_init();
    for (const std::string& line : headerLines) headers_ = curl_slist_append(headers_, line.c_str());
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  }
  ~BareCurlPost() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers_);
  }
  BareCurlPost(const BareCurlPost&) = delete;
  BareCurlPost& operator=(const BareCurlPost&) = delete;

  // One request on this thread; whether curl completed it.
  bool Perform() {
    answer.clear();
    return curl_easy_perform(easy) == CURLE_OK;
  }

  CURL* easy = nullptr;  // for a multi handle's use
  std::string answer;

 private:
  static std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
  }

  std::string url_;
  curl_slist* headers_ = nullptr;
};

}  // namespace bench
