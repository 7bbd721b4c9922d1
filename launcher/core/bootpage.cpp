// The boot page: title art and one status line that follows "/boot-state"
// until the updater is ready, then hands the window to the game.
#include "bootpage.h"

namespace drevmoor {

const std::string_view bootPage = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Drevmoor</title>
<style>
html,body{margin:0;height:100%;background:#000;color:#e9e3d5;font-family:"Courier New",Consolas,"Lucida Console",monospace;overflow:hidden;user-select:none}
body{display:flex;align-items:center;justify-content:center}
main{display:flex;flex-direction:column;align-items:center;text-align:center}
h1{margin:0;font-size:56px;letter-spacing:.12em;color:#d2281e;text-shadow:4px 4px 0 #4a0a06}
h2{margin:0 0 28px;font-size:30px;letter-spacing:.42em}
p{margin:0;font-size:14px;color:#9d968a}
</style>
</head>
<body>
<main><h1>DREV</h1><h2>MOOR</h2><p id="status">Starting...</p></main>
<script>
(function () {
  var line = document.getElementById("status");
  function ask() {
    fetch("/boot-state", {cache: "no-store"})
      .then(function (r) { return r.json(); })
      .then(function (s) {
        line.textContent = s.message || "Starting...";
        if (s.ready) location.replace("/");
        else setTimeout(ask, 200);
      }, function () { setTimeout(ask, 300); });
  }
  ask();
})();
</script>
</body>
</html>
)html";

}  // namespace drevmoor
