// The pure pieces of web delivery: the upload address, the form body, the error texts.
#include <gtest/gtest.h>

#include "excreport/delivery/form_body.h"
#include "excreport/delivery/upload_url.h"
#include "excreport/delivery/web_error_text.h"

namespace kestrova {
namespace {

TEST(SplitUploadUrlTest, SplitsTheParts) {
  struct Case {
    const char* address;
    TUploadUrlParts parts;
  };
  const Case cases[] = {
      {"http://www.host.example/dir/upload/",
       {"http", "", "", "www.host.example", "dir/upload", 0}},
      {"  host.example  ", {"", "", "", "host.example", "", 0}},
      {"http://host.example/dir/upload:8080/",
       {"http", "", "", "host.example", "dir/upload", 8080}},
      {"host.example/in:21", {"", "", "", "host.example", "in", 21}},
      {"ftp://report:s3cret@ftp.host.example/in/",
       {"ftp", "report", "s3cret", "ftp.host.example", "in", 0}},
      // ":" and digits after the host are its port; a login needs its "@".
      {"http://reports.example.com:8080/upload",
       {"http", "", "", "reports.example.com", "upload", 8080}},
      {"reports.example.com:8080", {"", "", "", "reports.example.com", "", 8080}},
      {"https://report:s3cret@reports.example.com:8443/in/",
       {"https", "report", "s3cret", "reports.example.com", "in", 8443}},
      {"ftp://report@ftp.host.example/in/", {"ftp", "report", "", "ftp.host.example", "in", 0}},
      {"ftp://report:pa$s:w@ftp.host.example/in/",
       {"ftp", "report", "pa$s:w", "ftp.host.example", "in", 0}},
      // An "@" in the path is no login.
      {"http://host.example/a@b/", {"http", "", "", "host.example", "a@b", 0}},
      // ":" without digits before the final "/" is no port.
      {"http://host.example/in:/", {"http", "", "", "host.example", "in:", 0}},
  };
  for (const Case& c : cases) {
    TUploadUrlParts parts;
    ASSERT_TRUE(SplitUploadUrl(c.address, parts)) << c.address;
    EXPECT_EQ(parts.scheme, c.parts.scheme) << c.address;
    EXPECT_EQ(parts.user, c.parts.user) << c.address;
    EXPECT_EQ(parts.password, c.parts.password) << c.address;
    EXPECT_EQ(parts.host, c.parts.host) << c.address;
    EXPECT_EQ(parts.path, c.parts.path) << c.address;
    EXPECT_EQ(parts.port, c.parts.port) << c.address;
  }
}

TEST(SplitUploadUrlTest, PortDigitsBeyondANumberFail) {
  TUploadUrlParts parts;
  parts.host = "kept";
  EXPECT_FALSE(SplitUploadUrl("http://host.example/in:99999999999/", parts));
  EXPECT_EQ(parts.host, "kept");
  EXPECT_FALSE(SplitUploadUrl("http://host.example:99999999999/in/", parts));
  EXPECT_EQ(parts.host, "kept");
  EXPECT_TRUE(SplitUploadUrl("http://host.example/in:2147483647/", parts));
  EXPECT_EQ(parts.port, 2147483647);
}

TEST(FormBodyTest, BoundaryIsThreeDrawsInHexadecimal) {
  std::vector<std::int32_t> ranges;
  const std::int32_t draws[] = {0x1234, 0xABCD, 0x000A};
  std::size_t next = 0;
  const std::string boundary = MakeFormBoundary([&](std::int32_t range) {
    ranges.push_back(range);
    return draws[next++];
  });
  EXPECT_EQ(boundary, "---------------------------1234ABCD000A");
  EXPECT_EQ(ranges, (std::vector<std::int32_t>{65535, 65535, 65535}));
  EXPECT_EQ(FormContentHeader(boundary),
            "Content-Type: multipart/form-data; boundary=---------------------------1234ABCD000A");
}

TEST(FormBodyTest, FieldsPairedByIndexThenFilesAtTheirListIndex) {
  const std::string body =
      BuildFormBody("BND", {"product", "version", "unpaired"}, {"Kestrova", "1.0"},
                    {{0, "a.log", std::string("x\0y", 3)}, {2, "c.png", "PNG"}});
  EXPECT_EQ(body,
            "--BND\r\nContent-Disposition: form-data; name=\"product\";\r\n\r\nKestrova\r\n"
            "--BND\r\nContent-Disposition: form-data; name=\"version\";\r\n\r\n1.0\r\n"
            "--BND\r\nContent-Disposition: form-data; name=\"qm_upload_file_0\"; "
            "filename=\"a.log\";\r\nContent-Type: application/octet-stream\r\n\r\n" +
                std::string("x\0y", 3) +
                "\r\n"
                "--BND\r\nContent-Disposition: form-data; name=\"qm_upload_file_2\"; "
                "filename=\"c.png\";\r\nContent-Type: application/octet-stream\r\n\r\nPNG\r\n"
                "--BND--\r\n");
  EXPECT_EQ(BuildFormBody("BND", {}, {"lonely"}, {}), "--BND--\r\n");
}

TEST(WebErrorTextTest, TableTextUnlessTheLibraryDescribedTheFailure) {
  EXPECT_EQ(WebErrorText(12002, ""), "The request has timed out.");
  EXPECT_EQ(WebErrorText(12007, ""), "The server name could not be resolved.");
  EXPECT_EQ(WebErrorText(12029, ""), "The attempt to connect to the server failed.");
  EXPECT_EQ(WebErrorText(12111, ""), "FTP session aborted.");
  EXPECT_EQ(WebErrorText(12171, ""), "The function failed due to a security check.");
  EXPECT_EQ(WebErrorText(12029, "Failed to connect"), "Failed to connect");
  // Codes outside the table, also a prefix of a code in it, have no text.
  for (int code : {0, 404, 1200, 12001, 120020}) EXPECT_EQ(WebErrorText(code, ""), "") << code;
  for (int code :
       {12002, 12003, 12004, 12005, 12006, 12007, 12013, 12014, 12015, 12016, 12020, 12028,
        12029, 12030, 12031, 12033, 12037, 12038, 12039, 12040, 12041, 12042, 12043, 12044,
        12045, 12052, 12055, 12111, 12112, 12133, 12150, 12151, 12152, 12153, 12160, 12161,
        12162, 12163, 12164, 12165, 12166, 12167, 12168, 12169, 12170, 12171}) {
    EXPECT_NE(WebErrorText(code, ""), "") << code;
  }
}

}  // namespace
}  // namespace kestrova
