# The layers of the sources (docs/architecture.md, "Layers"), read by the build's include check
# (cmake/check_layers.cmake) and by CMakeLists.txt, which re-runs the check when a file of these
# folders changes.

# The folders in layer order. A file belongs to the longest folder its path starts with
# (race/screens before race); subfolders not listed (vehicle/presentation, frontend/widgets,
# app/desktop...) belong to their parent.
set(KOLVEX_LAYER_FOLDERS engine platform core vehicle race backend race/screens frontend app
  devbackend)

# What each folder's files may include: these folders' headers (its own among them).
set(KOLVEX_LAYER_engine       engine)
set(KOLVEX_LAYER_platform     engine platform)
set(KOLVEX_LAYER_core         engine platform core)
# The car reads the race's clock and the tutorial's flags; the race drives the car.
set(KOLVEX_LAYER_vehicle      engine platform core vehicle race)
set(KOLVEX_LAYER_race         engine platform core vehicle race)
set(KOLVEX_LAYER_backend      engine platform core vehicle race backend)
# The duel's results lead into the front end's rewards pages, the front end starts duels.
set(KOLVEX_LAYER_race/screens engine platform core vehicle race backend race/screens frontend)
set(KOLVEX_LAYER_frontend     engine platform core vehicle race backend race/screens frontend)
set(KOLVEX_LAYER_app          engine platform core vehicle race backend race/screens frontend app)
set(KOLVEX_LAYER_devbackend   engine platform core vehicle race backend devbackend)

# Library headers (a regular expression of the include path) and the folders whose files alone
# may include them. The build keeps most of these off every other target's include path too;
# the check also catches those that sit in /usr/include (curl, GL, zlib, sqlite3...).
set(KOLVEX_LIBRARIES bullet curl secret sdl gl imgui image sqlite httplib openssl)
set(KOLVEX_LIBRARY_bullet_name  "Bullet")
set(KOLVEX_LIBRARY_bullet_path
  "^(bt[A-Z][A-Za-z0-9_]*\\.h|BulletCollision/|BulletDynamics/|BulletSoftBody/|LinearMath/|bullet/)")
set(KOLVEX_LIBRARY_bullet_home  engine/physics)
set(KOLVEX_LIBRARY_curl_name    "libcurl")
set(KOLVEX_LIBRARY_curl_path    "^curl/")
set(KOLVEX_LIBRARY_curl_home    platform)
set(KOLVEX_LIBRARY_secret_name  "libsecret")
set(KOLVEX_LIBRARY_secret_path  "^(libsecret/|glib\\.h|glib/|glib-object\\.h|gio/)")
set(KOLVEX_LIBRARY_secret_home  platform)
set(KOLVEX_LIBRARY_sdl_name     "SDL")
set(KOLVEX_LIBRARY_sdl_path     "^(SDL2?/|SDL[A-Za-z0-9_]*\\.h)")
set(KOLVEX_LIBRARY_sdl_home     app/desktop)
set(KOLVEX_LIBRARY_gl_name      "OpenGL")
set(KOLVEX_LIBRARY_gl_path      "^(GL/|GLES[0-9]*/|EGL/|KHR/)")
set(KOLVEX_LIBRARY_gl_home      app/desktop)
set(KOLVEX_LIBRARY_imgui_name   "Dear ImGui")
set(KOLVEX_LIBRARY_imgui_path   "^(imgui/|imgui[A-Za-z0-9_]*\\.h|imconfig\\.h)")
set(KOLVEX_LIBRARY_imgui_home   app/desktop)
set(KOLVEX_LIBRARY_image_name   "an image or font library (zlib, libpng, stb)")
set(KOLVEX_LIBRARY_image_path
  "^(zlib\\.h|zconf\\.h|png\\.h|pngconf\\.h|libpng[0-9]*/|stb/|stb_[a-z_]*\\.h)")
# A home is a folder or one file: the font reader is the one UI file that reads fonts with stb.
set(KOLVEX_LIBRARY_image_home   engine/render engine/ui/font.cpp app/desktop)
set(KOLVEX_LIBRARY_sqlite_name  "SQLite")
set(KOLVEX_LIBRARY_sqlite_path  "^sqlite3")
set(KOLVEX_LIBRARY_sqlite_home  devbackend)
set(KOLVEX_LIBRARY_httplib_name "cpp-httplib")
set(KOLVEX_LIBRARY_httplib_path "^httplib\\.h")
set(KOLVEX_LIBRARY_httplib_home devbackend)
set(KOLVEX_LIBRARY_openssl_name "OpenSSL")
set(KOLVEX_LIBRARY_openssl_path "^openssl/")
set(KOLVEX_LIBRARY_openssl_home devbackend)
