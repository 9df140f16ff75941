// The log reader's verdicts: for every scenario the one that its JSON names, and never a wrong one
// for a damaged log.
"use strict";

const assert = require("assert");
const { execFileSync, spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const test = require("node:test");

const root = path.join(__dirname, "..", "..", "..");
const reader = require(path.join(root, "log_reader", "reader.js"));
const table = JSON.parse(fs.readFileSync(path.join(root, "docs", "log-lines.json"), "utf8"));
const command = path.join(root, "log_reader", "cloudagent-log");
const STAMP = "[Fri Nov 20 21:35:07 2026]";

const folder = path.join(root, "virtual_device", "scenarios");
const scenarios = fs.readdirSync(folder).filter((file) => file.endsWith(".json")).map((file) => {
    const text = fs.readFileSync(path.join(folder, file.replace(/json$/, "expected")), "utf8");
    const consoles = text.split(/^== /m).filter((part) => part.startsWith("console"));
    return {
        name: file.replace(".json", ""),
        verdicts: JSON.parse(fs.readFileSync(path.join(folder, file), "utf8")).verdicts || [],
        log: consoles.map((part) => part.slice(part.indexOf("\n") + 1)).join(""),
    };
});

const outcomes = (log) => reader.read(log, table).runs.map((run) => run.outcome);

// The same numbers at every repetition.
function numbers(seed) {
    let state = seed;
    return (below) => {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        return Math.floor((state / 2 ** 32) * below);
    };
}

test("every scenario's console gives the verdicts that the scenario names", () => {
    assert.ok(scenarios.length > 90);
    for (const { name, verdicts, log } of scenarios) {
        assert.deepStrictEqual(outcomes(log), verdicts, name);
    }
});

test("every line of every scenario is known", () => {
    for (const { name, log } of scenarios) {
        const noise = reader.read(log, table).events.filter((event) => event.noise).map((event) => event.text);
        assert.deepStrictEqual(noise.filter((text) => !text.startsWith("length ")), [], name);
    }
});

// A log cut behind a line looks like a run that is still active there, and is called unfinished.
test("a missing line never changes a verdict but to incomplete or unfinished", () => {
    let tried = 0, noticed = 0;
    for (const { name, verdicts, log } of scenarios) {
        const lines = log.split("\n");
        lines.forEach((line, index) => {
            if (!line.trim()) {
                return;
            }
            const got = outcomes([...lines.slice(0, index), ...lines.slice(index + 1)].join("\n"));
            const wrong = got.filter((outcome) => outcome !== "incomplete" && outcome !== "unfinished" && !verdicts.includes(outcome));
            assert.deepStrictEqual(wrong, [], `${name} without line ${index + 1}: ${line}`);
            tried++;
            noticed += got.join() !== verdicts.join();
        });
    }
    assert.ok(tried > 3000 && noticed > tried / 2, `${noticed} of ${tried}`);
});

test("damaged bytes never break it, and never make a run delivered", () => {
    const below = numbers(20261122);
    for (let round = 0; round < 3000; round++) {
        const { name, verdicts, log } = scenarios[below(scenarios.length)];
        const bytes = Buffer.from(log);
        for (let damages = 1 + below(20); damages > 0 && bytes.length > 0; damages--) {
            bytes[below(bytes.length)] = below(256);
        }
        const delivered = (list) => list.filter((outcome) => outcome === "delivered").length;
        assert.ok(delivered(outcomes(bytes.toString("utf8"))) <= delivered(verdicts), `${name} in round ${round}`);
    }
});

test("serial noise, stamps, prefixes and line ends of any kind change nothing", () => {
    for (const { name, verdicts, log } of scenarios) {
        const stamped = log.replace(/^(?=\S)(?!length |\})/gm, STAMP).replace(/\n/g, "\r\n");
        assert.deepStrictEqual(outcomes(stamped), verdicts, name);
        const noisy = log.replace(/^(?=main |api_TFA_post_FILE )/gm, "Nov 22 10:00:00 host console: ")
            .replace(/\n(?=main )/g, "\n[   12.345678] usb 1-1: new device\n\x1b[0m");
        assert.deepStrictEqual(outcomes(noisy), verdicts, name);
    }
});

test("runs that write at the same time are kept apart by the lines that name their kind", () => {
    const console = (name) => scenarios.find((scenario) => scenario.name === name).log.split("\n");
    const [one, two] = [console("segmentrace"), console("watchdog")];
    const below = numbers(7);
    for (let round = 0; round < 200; round++) {
        const mixed = [];
        for (let [i, k] = [0, 0]; i < one.length || k < two.length;) {
            k >= two.length || (i < one.length && below(2)) ? mixed.push(one[i++]) : mixed.push(two[k++]);
        }
        for (const outcome of outcomes(mixed.join("\n"))) {
            assert.ok(["delivered", "incomplete", "unfinished", "not-delivered"].includes(outcome), outcome);
        }
    }
});

// [damage or combination, verdict, where the dumps are, what to do]
const log = (name) => scenarios.find((scenario) => scenario.name === name).log;
const TOLD = [
    ["the banner", log("segmentrace").replace("#kdump", "Gkdump"),
        /^Incomplete: lines are missing or damaged before line 2\. The others tell: delivered\.$/, /segmentrace\.txt is removed/, /^Look whether the store has the dump/],
    ["two lines", log("cloud-refuses").replace("main 900", "ma\x80n 900").replace("curl_slist", "curl_s\x90ist"),
        /damaged between lines 1 and \d+, and in 1 more place\. The others tell: no upload URL: libcurl code 7: /, /segmentrace\.txt is still on the device/, /firewall.*; the next run sends the dump/],
    ["the end of the first file", log("dblock-first-upload-refused").replace(/.* 1015 .*\n|.* 1048 .*\n|curl_slist.*json\n|.*_FILE 394 .*backup.*\n/g, ""),
        /dblock\.txt: refused by the store: status \d+; dblock_backup\.txt: delivered/, /dblock\.txt is still .*dblock_backup\.txt is removed/, /the next run/],
    ["the first dump is refused", log("dblock-first-upload-refused"),
        /^Partly delivered: dblock\.txt: refused by the store: status 403; dblock_backup\.txt: delivered\.$/, /dblock\.txt is still .*dblock_backup\.txt is removed/, /^The URL has expired or was used; the next run asks/],
    ["a start cut off", log("upload-fails-flag-2").replace(/[^]*?url_size/, "url_size"),
        /before line \d+.* The others tell: the upload failed, \d times or more: /, /No line tells that .*segmentrace\.txt was removed/, /Look for a whole copy of the log/],
    ["a cut in a line", log("segmentrace").replace(/(439|458)[^]*/, ""),
        /^The log is cut in line \d+; last step: waiting for the store's answer to [\d,]+ bytes\.$/, /segmentrace\.txt was still on the device then/, /^Take the log again, to its end/],
    ["a cut behind a line", log("segmentrace").replace(/.* 458[^]*/, ""),
        /^Not finished at its last line, \d+; last step: waiting for the store/, /segmentrace\.txt was still/, /remove \/tmp\/kdump_process_segmentrace /],
    ["a cut, and the next run", log("segmentrace").replace(/.* 458[^]*/, "") + log("segmentrace"),
        /^Not finished when the next run of its kind began at line \d+; last step: waiting for the store/, /segmentrace\.txt was still on the device/, /^See the next run/],
    ["a proxy", log("proxy-squid-wrong-password"), /^No upload URL after 4 requests through the proxy …@\S+: libcurl code 56/, /is still/, /^Test the proxy first/],
];

test("a verdict tells what the legible lines prove, where the dump is and what helps", () => {
    for (const [what, text, verdict, left, next] of TOLD) {
        const run = reader.summary(reader.read(text, table).runs[0]);
        assert.match(run.verdict, verdict, what);
        assert.match(run.left.join(" "), left, what);
        assert.match(run.next, next, what);
    }
});

test("keys in URLs are masked", () => {
    for (const torn of ["/up/1/a.txt?token=5b081f07 file", "http\\[//store/a?token=5b081f07", "en=5b081f07&x=5b081f07", "evice:5b081f07@proxy"]) {
        assert.doesNotMatch(reader.mask(torn), /5b08/);
    }
    assert.strictEqual(reader.mask("PUT https://store.example.com/a?token=secret&x=1 ok"), "PUT https://store.example.com/a?… ok");
    assert.strictEqual(reader.mask("http://user:word@proxy:3128"), "http://…@proxy:3128");
    assert.strictEqual(reader.mask('g_proxy_server "user:word@proxy:3128"'), 'g_proxy_server "…@proxy:3128"');
    const { log } = scenarios.find((scenario) => scenario.name === "upload-refused-500");
    const text = JSON.stringify(reader.read(log, table).runs.map(reader.summary));
    assert.ok(!text.includes("token=") && text.includes("uploads.example.com"));
});

test("the command tells runs as text and as JSON, and ends with the right status", () => {
    const scratch = fs.mkdtempSync(path.join(require("os").tmpdir(), "log-reader-"));
    const file = (name) => {
        const place = path.join(scratch, name);
        fs.writeFileSync(place, scenarios.find((scenario) => scenario.name === name).log);
        return place;
    };
    try {
        assert.match(execFileSync(command, [file("segmentrace")], { encoding: "utf8" }), /segmentrace: Delivered\./);
        const refused = spawnSync(command, ["--json", file("dblock"), file("upload-refused-500")], { encoding: "utf8" });
        assert.strictEqual(refused.status, 1);
        const runs = refused.stdout.trim().split("\n").map((line) => JSON.parse(line));
        assert.deepStrictEqual(runs.map((run) => [run.kind, run.outcome, run.status]), [["dblock", "delivered", 200], ["segmentrace", "refused", 500]]);
        assert.strictEqual(spawnSync(command, ["/nowhere"]).status, 2);
        assert.strictEqual(spawnSync(command, []).status, 2);
        assert.strictEqual(spawnSync(command, ["-"], { input: "no log at all" }).status, 1);
    } finally {
        fs.rmSync(scratch, { recursive: true });
    }
});
