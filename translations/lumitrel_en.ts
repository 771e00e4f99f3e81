<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name></name>
    <message id="&#10;&#10;仍然开始？达到上限后不再开始新的尝试。">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>

Start anyway? Once the cap is reached, no new attempt is started.</translation>
    </message>
    <message id="&#10;……另有 %1 ">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>
…and %1 more </translation>
    </message>
    <message id="&#10;本次仍可使用输入框中的 Key，关闭程序后需重新输入。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>
This session can still use the key in the box; after closing the program it must be entered again.</translation>
    </message>
    <message id=" · %1 个/分">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation> · %1/min</translation>
    </message>
    <message id=" · 剩余约 ">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · about </translation>
    </message>
    <message id=" · 另 %1 项">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · %1 more</translation>
    </message>
    <message id=" · 失败 %1">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · %1 failed</translation>
    </message>
    <message id=" · 已暂停">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · paused</translation>
    </message>
    <message id=" · 限流等待中（%1）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · waiting out a rate limit (%1)</translation>
    </message>
    <message id=" 失败 %1">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation> %1 failed</translation>
    </message>
    <message id=" 无法启动">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation> could not be started</translation>
    </message>
    <message id=" 的 ">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation> of </translation>
    </message>
    <message id=" 秒">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation> s</translation>
    </message>
    <message id="# Lumitrel 价格表：估算费用用，不是账单。价格变动时请在此修改，保存后下次运行生效。&#10;# 每行：站点 模型 单位 单价 币种&#10;#   站点：cn（中国站）、intl（国际站）或 *（任一站点）&#10;#   模型：模型名的开头，不含 doubao- 和日期，如 seedream-4-5&#10;#   单位：image（每张图）；image@1K 等（该尺寸每张图）；reference_image（每张参考图）；&#10;#         video、video_audio（有声）、video_flex（离线）、video_audio_flex：每百万视频 tokens&#10;#         video@1080p 等（该分辨率）；video_input、video_input@1080p（含参考视频）：每百万视频 tokens&#10;# 此处未列出的模型按模型表（models.json）中的价格估算。&#10;">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation># Lumitrel price table: for estimated costs, not a bill. Edit it here when prices change; it applies from the next run.
# Each line: site model unit price currency
#   site: cn (China site), intl (international site) or * (any site)
#   model: the start of the model name, without doubao- and the date, e.g. seedream-4-5
#   unit: image (per image); image@1K etc. (per image of that size); reference_image (per reference image);
#         video, video_audio (with sound), video_flex (offline), video_audio_flex: per million video tokens
#         video@1080p etc. (at that resolution); video_input, video_input@1080p (with a reference video): per million video tokens
# Models not listed here are estimated at the prices of the model table (models.json).
</translation>
    </message>
    <message id="%1 %2 不是 %3–%4 的整数">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>%1 %2 is not a whole number from %3 to %4</translation>
    </message>
    <message id="%1 %2 不适用于 %3（%4）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 %2 does not suit %3 (%4)</translation>
    </message>
    <message id="%1 %2 不适用于 %3，已改为 %4">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 %2 does not suit %3; changed to %4</translation>
    </message>
    <message id="%1 %2 个">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>%1: %2 values</translation>
    </message>
    <message id="%1 → 每条提示词 %2 种">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>%1 → %2 variants of each prompt</translation>
    </message>
    <message id="%1 不能为空">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>%1 must not be empty</translation>
    </message>
    <message id="%1 个任务属于另一个站点（%2），请切换到该站点后再找回">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>%1 tasks belong to another site (%2); switch to that site to recover them</translation>
    </message>
    <message id="%1 个草稿属于另一个站点，请切换到该站点后再做成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>%1 drafts belong to another site; switch to that site to make their finals</translation>
    </message>
    <message id="%1 个草稿已超过 7 天，服务不再由它生成成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>%1 drafts are older than 7 days; the service no longer makes finals from them</translation>
    </message>
    <message id="%1 个草稿记录的完成时间晚于现在，无法确认仍在 7 天内，不由它生成成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>%1 drafts are recorded as finished later than now; they cannot be known to be within 7 days, so no final is made from them</translation>
    </message>
    <message id="%1 个视频创建结果未知：先在服务的任务列表中查找，找到则取回">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>%1 video creations have an unknown result: looking for them in the service's task list first, and fetching those found</translation>
    </message>
    <message id="%1 分 %2 秒">
        <location filename="src/engine/form/run_limits.cpp"/>
        <source></source>
        <translation>%1 min %2 s</translation>
    </message>
    <message id="%1 取自列表文件">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>%1 from a list file</translation>
    </message>
    <message id="%1 小时 %2 分">
        <location filename="src/engine/form/run_limits.cpp"/>
        <source></source>
        <translation>%1 h %2 min</translation>
    </message>
    <message id="%1 已于 %2 下线">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 was retired on %2</translation>
    </message>
    <message id="%1 已于 %2 下线，请改用 %3">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 was retired on %2; use %3 instead</translation>
    </message>
    <message id="%1 张图" numerus="yes">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 image</numerusform>
            <numerusform>%1 images</numerusform>
        </translation>
    </message>
    <message id="%1 必须是 %2 到 %3 之间的整数，而不是：%4">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>%1 must be a whole number from %2 to %3, not: %4</translation>
    </message>
    <message id="%1 必须是不小于 0 的数字，而不是：%2">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>%1 must be a number of at least 0, not: %2</translation>
    </message>
    <message id="%1 条" numerus="yes">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 input</numerusform>
            <numerusform>%1 inputs</numerusform>
        </translation>
    </message>
    <message id="%1 次" numerus="yes">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 attempt</numerusform>
            <numerusform>%1 attempts</numerusform>
        </translation>
    </message>
    <message id="%1 的%2需比例 adaptive：比例 %3 已改为 adaptive">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 needs the ratio adaptive for %2: ratio %3 changed to adaptive</translation>
    </message>
    <message id="%1 的编辑保留源视频的时长：时长 %2 已改为 -1">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 keeps the source clip's length in an edit: duration %2 changed to -1</translation>
    </message>
    <message id="%1 秒">
        <location filename="src/engine/form/run_limits.cpp"/>
        <source></source>
        <translation>%1 s</translation>
    </message>
    <message id="%1 行" numerus="yes">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 row</numerusform>
            <numerusform>%1 rows</numerusform>
        </translation>
    </message>
    <message id="%1 项的输入过长，未发送任何请求：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>%1 attempts have inputs that are too long; nothing was sent:</translation>
    </message>
    <message id="%1%2 张参考图">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>%1%2 reference images</translation>
    </message>
    <message id="%1是此镜头的首帧，角色应写“首帧”">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The %1 is this shot's first frame: its role should be “首帧” (first_frame)</translation>
    </message>
    <message id="%1的源视频 %2 秒，需 %3–30 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1: the source video is %2 s; it must be %3–30 s</translation>
    </message>
    <message id="%1联网搜索 %2 次">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>%1%2 web searches</translation>
    </message>
    <message id="%1（%2，%3×%4）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>%1 (%2, %3×%4)</translation>
    </message>
    <message id="%1：运行暂停到那时，之后自动继续（这次请求未创建任务，届时重新发送）">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>%1: the run pauses until then and goes on by itself (this request created nothing; it is sent again then)</translation>
    </message>
    <message id="- %1：已匹配 %2/%3 个常用模型；优先可用：%4%5">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>- %1: %2/%3 common models matched; available first: %4%5</translation>
    </message>
    <message id="- %1：暂未匹配到常用模型（可能未开通权限，也可能该站点未开放 /models）">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>- %1: no common model matched yet (access may not be enabled, or the site may not offer /models)</translation>
    </message>
    <message id="--lang 只接受 zh、en 或 auto：">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--lang takes only zh, en or auto: </translation>
    </message>
    <message id="--mode 只能是 图片编辑（edit）、图片生成（image）或 视频生成（video），而不是：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--mode must be edit (图片编辑), image (图片生成) or video (视频生成), not: %1</translation>
    </message>
    <message id="--model 不能为空">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--model must not be empty</translation>
    </message>
    <message id="--prompts 不是普通文件：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--prompts is not a regular file: %1</translation>
    </message>
    <message id="--prompts 文件不存在：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--prompts file does not exist: %1</translation>
    </message>
    <message id="--recover、--retry-failed 与 --finish-drafts 只能选一个">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>choose only one of --recover, --retry-failed and --finish-drafts</translation>
    </message>
    <message id="--settings 无法读取设置文件（不存在、不是普通文件或不是 JSON 对象）：">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>--settings cannot read the settings file (missing, not a regular file or not a JSON object): </translation>
    </message>
    <message id="--site 只能是 cn、intl、plan 或以 http:// / https:// 开头的地址，而不是：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--site must be cn, intl, plan or an address starting with http:// or https://, not: %1</translation>
    </message>
    <message id="--table 不能与 --urls、--prompts、--prompt 同用：任务表的每行已含提示词与图片">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--table cannot be used with --urls, --prompts or --prompt: each row of the table holds its prompt and images</translation>
    </message>
    <message id="--table 文件不存在或不是普通文件：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--table file does not exist or is not a regular file: %1</translation>
    </message>
    <message id="--urls 只用于图片编辑和视频生成（图生视频）">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--urls is only for image edits and video generation (from an image)</translation>
    </message>
    <message id="/models 返回模型数（解析到）：%1">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>models listed by /models (parsed): %1</translation>
    </message>
    <message id="0 全部成功；1 有失败的尝试；2 选项或输入有误；130 被 Ctrl+C 停止；143 被 SIGTERM 放弃。">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>0 all succeeded; 1 some attempts failed; 2 wrong options or input; 130 stopped by Ctrl+C; 143 abandoned on SIGTERM.</translation>
    </message>
    <message id="5 小时额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>5-hour quota used up</translation>
    </message>
    <message id="5 小时额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>5-hour quota used up, back at about %1</translation>
    </message>
    <message id="&lt;details class=&quot;small&quot;&gt;&lt;summary&gt;详情&lt;/summary&gt;&lt;pre&gt;%1&lt;/pre&gt;&lt;/details&gt;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;details class="small"&gt;&lt;summary&gt;Details&lt;/summary&gt;&lt;pre&gt;%1&lt;/pre&gt;&lt;/details&gt;</translation>
    </message>
    <message id="&lt;div class=&quot;small cost&quot;&gt;费用：预计 %1 · 按计费用量 %2&lt;/div&gt;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;div class="small cost"&gt;Cost: expected %1 · by billed usage %2&lt;/div&gt;</translation>
    </message>
    <message id="&lt;div class=&quot;small&quot;&gt;&lt;span class=&quot;state&quot;&gt;%1&lt;/span&gt; · 种子 %2&lt;/div&gt;">
        <location filename="src/engine/records/grid_page.cpp"/>
        <source></source>
        <translation>&lt;div class="small"&gt;&lt;span class="state"&gt;%1&lt;/span&gt; · seed %2&lt;/div&gt;</translation>
    </message>
    <message id="&lt;div class=&quot;small&quot;&gt;种子 %1 · %2&lt;/div&gt;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;div class="small"&gt;seed %1 · %2&lt;/div&gt;</translation>
    </message>
    <message id="&lt;h1&gt;Lumitrel 对比&lt;/h1&gt;&#10;&lt;p class=&quot;meta&quot;&gt;运行 %1 · 模式 %2 · 开始 %3 · 结束 %4&lt;br&gt;%5 格 · 成功 %6，失败 %7&lt;/p&gt;&#10;">
        <location filename="src/engine/records/grid_page.cpp"/>
        <source></source>
        <translation>&lt;h1&gt;Lumitrel comparison&lt;/h1&gt;
&lt;p class="meta"&gt;Run %1 · mode %2 · started %3 · ended %4&lt;br&gt;%5 cells · %6 succeeded, %7 failed&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;h1&gt;Lumitrel 结果&lt;/h1&gt;&#10;&lt;p class=&quot;meta&quot;&gt;运行 %1（%2）· 模式 %3 · 模型 %4&lt;br&gt;开始 %5 · 结束 %6&lt;/p&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;h1&gt;Lumitrel results&lt;/h1&gt;
&lt;p class="meta"&gt;Run %1 (%2) · mode %3 · model %4&lt;br&gt;started %5 · ended %6&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;p class=&quot;meta counts&quot;&gt;成功 %1，失败 %2，共 %3&lt;/p&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;p class="meta counts"&gt;%1 succeeded, %2 failed, %3 in all&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;p class=&quot;meta&quot;&gt;此页只列出最近的 %1 项，更早的 %2 项见 %3&lt;/p&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;p class="meta"&gt;This page lists only the newest %1 items; the %2 older ones are in %3&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;section class=&quot;story&quot;&gt;&lt;h2&gt;故事：%1&lt;/h2&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;section class="story"&gt;&lt;h2&gt;Story: %1&lt;/h2&gt;
</translation>
    </message>
    <message id="API Key 无效或已过期，请重新保存 Key">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The API key is invalid or has expired; save the key again</translation>
    </message>
    <message id="Ark API Key：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Ark API key:</translation>
    </message>
    <message id="Base URL 变更">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Base URL changed</translation>
    </message>
    <message id="Base URL：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Base URL:</translation>
    </message>
    <message id="Base64 图片内容为空">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>The Base64 image is empty</translation>
    </message>
    <message id="Base64 解码失败：填充不正确">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Base64 decoding failed: bad padding</translation>
    </message>
    <message id="Ctrl+C 一次：不再开始新的尝试，进行中的在停止点结束后退出；两次（或 SIGTERM）：立即放弃，不留半成品文件。">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>Ctrl+C once: no new attempt starts; those in progress end at their stopping point, then it exits; twice (or SIGTERM): abandon at once, leaving no partial files.</translation>
    </message>
    <message id="HTTP %1（%2）：%3">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>HTTP %1 (%2): %3</translation>
    </message>
    <message id="HTTP %1：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>HTTP %1: </translation>
    </message>
    <message id="HTTP %1：%2">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>HTTP %1: %2</translation>
    </message>
    <message id="Key 已保存到系统凭据（下次自动加载，界面不显示明文）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Key saved to the system's credential store (loaded next time; never shown in clear)</translation>
    </message>
    <message id="Key 状态">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>Key status</translation>
    </message>
    <message id="Lumitrel 对比 ">
        <location filename="src/engine/records/grid_page.cpp"/>
        <source></source>
        <translation>Lumitrel comparison </translation>
    </message>
    <message id="Lumitrel 沙盒已启动。&#10;Base URL：%1&#10;结果文件：%2&#10;示例源图：%3&#10;按 Ctrl+C 停止。">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>Lumitrel sandbox started.
Base URL: %1
Result files: %2
Sample source image: %3
Press Ctrl+C to stop.</translation>
    </message>
    <message id="Lumitrel 结果 ">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>Lumitrel results </translation>
    </message>
    <message id="Lumitrel 运行完成">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>Lumitrel run finished</translation>
    </message>
    <message id="Lumitrel 运行已停止">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>Lumitrel run stopped</translation>
    </message>
    <message id="Seedream 5.0 lite：允许模型联网搜索，次数计入用量">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Seedream 5.0 lite: lets the model search the web; searches count toward usage</translation>
    </message>
    <message id="Seedream 5.5：透明背景，需选 PNG">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Seedream 5.5: transparent background; needs PNG</translation>
    </message>
    <message id="TLS 安全连接失败">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>TLS secure connection failed</translation>
    </message>
    <message id="[%1/%2] 上次的创建结果未知（请求于 %3 发出），可能已生成并计费；图片无任务列表可查，重试将重新生成">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>[%1/%2] The last creation's result is unknown (sent at %3); the images may have been made and billed. Images have no task list to check: the retry makes them again</translation>
    </message>
    <message id="[%1/%2] 上次的创建结果未知（请求于 %3 发出）：重试前先在服务的任务列表中查找，找到则取回，不再创建">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>[%1/%2] The last creation's result is unknown (sent at %3): the retry first looks for it in the service's task list and fetches it when found, without creating again</translation>
    </message>
    <message id="[%1/%2] 沿用此前的结果：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>[%1/%2] keeping the earlier result: </translation>
    </message>
    <message id="[%1/%2] 第%3/%4次失败：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>[%1/%2] attempt %3/%4 failed: </translation>
    </message>
    <message id="[%1/%2] 第%3/%4次已停止：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>[%1/%2] attempt %3/%4 stopped: </translation>
    </message>
    <message id="[%1] 第%2次 %3 %4 秒">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>[%1] attempt %2 %3 %4 s</translation>
    </message>
    <message id="cn（中国站）| intl（国际站）| plan（方舟订阅 Agent Plan）| 完整的 Base URL">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>cn (China site) | intl (international site) | plan (Ark subscription, Agent Plan) | a whole Base URL</translation>
    </message>
    <message id="ffmpeg 合成失败：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>ffmpeg could not join: </translation>
    </message>
    <message id="ffmpeg 失败">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>ffmpeg failed</translation>
    </message>
    <message id="ffmpeg 无法启动">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>ffmpeg could not be started</translation>
    </message>
    <message id="ffmpeg 未在时限内完成">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>ffmpeg did not finish in time</translation>
    </message>
    <message id="ffprobe 无法启动">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>ffprobe could not be started</translation>
    </message>
    <message id="ffprobe 的输出无法读取">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>ffprobe's output could not be read</translation>
    </message>
    <message id="guidance_scale：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>guidance_scale:</translation>
    </message>
    <message id="lumitrel-batch：">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>lumitrel-batch: </translation>
    </message>
    <message id="lumitrel：--lang 只接受 zh、en 或 auto：%1">
        <location filename="src/app/main.cpp"/>
        <source></source>
        <translation>lumitrel: --lang takes only zh, en or auto: %1</translation>
    </message>
    <message id="lumitrel：未知选项或参数：%1（--help 查看全部选项）">
        <location filename="src/app/main.cpp"/>
        <source></source>
        <translation>lumitrel: unknown option or argument: %1 (--help lists every option)</translation>
    </message>
    <message id="task %1 状态：%2">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>task %1 status: %2</translation>
    </message>
    <message id="“%1”不在 %2 之中">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>“%1” is not one of %2</translation>
    </message>
    <message id="“%1”不能为空，请填写数字">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1” must not be empty; enter a number</translation>
    </message>
    <message id="“%1”不能为空，请填写整数">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1” must not be empty; enter a whole number</translation>
    </message>
    <message id="“%1”只用于视频生成">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>“%1” is only for video generation</translation>
    </message>
    <message id="“%1”必须是数字，当前为：%2">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1” must be a number; it is now: %2</translation>
    </message>
    <message id="“%1”必须是整数，当前为：%2">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1” must be a whole number; it is now: %2</translation>
    </message>
    <message id="……另有 %1 项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>…and %1 more</translation>
    </message>
    <message id="★ 收藏">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>★ Star</translation>
    </message>
    <message id="☆ 取消收藏">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>☆ Unstar</translation>
    </message>
    <message id="　">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation> </translation>
    </message>
    <message id="、">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>, </translation>
    </message>
    <message id="一个镜头只能有一个开头（上一镜尾帧或关键帧）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>A shot can have only one opening (the previous shot's last frame or a keyframe)</translation>
    </message>
    <message id="一条提示词，可重复（-- 之后的每个参数也是一条提示词）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>One prompt, repeatable (each argument after -- is a prompt too)</translation>
    </message>
    <message id="一次请求生成一组相关图片，每张都计费">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>One request makes a group of related images; each is billed</translation>
    </message>
    <message id="上一个">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>Previous</translation>
    </message>
    <message id="上一镜尾帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>previous shot's last frame</translation>
    </message>
    <message id="上一镜未成功，此镜头未开始：“重试失败项”（--retry-failed）从上一镜继续">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>The previous shot did not succeed, so this shot was not begun: Retry failed (--retry-failed) goes on from the previous shot</translation>
    </message>
    <message id="上一镜没有返回尾帧，此镜头未开始：可把它的首帧图片写进此行的“图片”列再运行">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>The previous shot returned no last frame, so this shot was not begun: write its first frame into this row's images column and run again</translation>
    </message>
    <message id="上次的创建结果未知（请求于 %1 发出），先在服务的任务列表中查找">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>The last creation's result is unknown (sent at %1): looking for it in the service's task list first</translation>
    </message>
    <message id="上次的创建结果未知（请求于 %1 发出），图片可能已生成并计费；服务没有图片的任务列表可查，现重新生成">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>The last creation's result is unknown (sent at %1); the images may have been made and billed. The service has no task list for images: making them again</translation>
    </message>
    <message id="上次运行属于另一个站点（%1），请切换到该站点后再重试">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>The last run belongs to another site (%1); switch to that site to retry</translation>
    </message>
    <message id="上次运行没有需要重试的失败项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>The last run has no failed attempts to retry</translation>
    </message>
    <message id="下一个">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>Next</translation>
    </message>
    <message id="下载中">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>downloading</translation>
    </message>
    <message id="下载内容为空">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The download is empty</translation>
    </message>
    <message id="下载内容过大（超过 %1 MB）">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>The download is too large (over %1 MB)</translation>
    </message>
    <message id="下载失败 HTTP">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Download failed HTTP</translation>
    </message>
    <message id="下载失败 HTTP %1">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Download failed HTTP %1</translation>
    </message>
    <message id="下载的文件不完整">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The downloaded file is incomplete</translation>
    </message>
    <message id="不优化提示词">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Do not optimise the prompt</translation>
    </message>
    <message id="不再开始新的尝试，等待进行中的尝试结束（再按一次 Ctrl+C 立即放弃）">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>No new attempt will start; waiting for those in progress to end (press Ctrl+C again to abandon them at once)</translation>
    </message>
    <message id="不加水印">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>No watermark</translation>
    </message>
    <message id="不打开窗口，按设置文件（与 Lumitrel 窗口相同）跑一批任务后退出；选项覆盖设置文件中的值。&#10;Key 取自环境变量 ARK_API_KEY，没有时取窗口保存在系统凭据存储中的 Key。">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>Runs one batch without a window, from the settings file (the Lumitrel window's) and exits; options override the file's values.
The key comes from the environment variable ARK_API_KEY, or else from the system credential store where the window saved it.</translation>
    </message>
    <message id="不支持其他主机上的文件：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>Files on other hosts are not supported: %1</translation>
    </message>
    <message id="不是 http(s) 链接">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>not an http(s) link</translation>
    </message>
    <message id="不是可用的图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>Not a usable image (JPEG, PNG, WebP, BMP, TIFF and GIF are supported): %1</translation>
    </message>
    <message id="不是可用的视频：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>Not a usable video: </translation>
    </message>
    <message id="不是普通文件">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>not a regular file</translation>
    </message>
    <message id="不是有效的 JSON">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>not valid JSON</translation>
    </message>
    <message id="不是模型表的字段">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>not a field of the model table</translation>
    </message>
    <message id="不生成音频">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>No audio</translation>
    </message>
    <message id="不生成音频，重试时也去掉记录中的生成音频（服务只拒绝了生成的音频时，与 --retry-failed 同用）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>No generated audio, also on a retry of attempts that asked for it (with --retry-failed when the service refused only the generated audio)</translation>
    </message>
    <message id="不限">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>No limit</translation>
    </message>
    <message id="中">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Medium</translation>
    </message>
    <message id="中国站（推荐）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>China site (recommended)</translation>
    </message>
    <message id="中文 Ag">
        <location filename="src/ui/ui_kit.cpp"/>
        <source></source>
        <translation>Chinese Ag</translation>
    </message>
    <message id="中文可用；建议先用模板再微调">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Chinese works; start from a template, then adjust</translation>
    </message>
    <message id="人物/人像">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>People / portraits</translation>
    </message>
    <message id="今日额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Today's quota used up</translation>
    </message>
    <message id="今日额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Today's quota used up, back at about %1</translation>
    </message>
    <message id="从保存的结果链接重新下载（不再重新生成、不再计费）：%1 张">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Downloading again from the kept result links (nothing is created or billed again): %1 image(s)</translation>
    </message>
    <message id="价格表中没有 %1 的价格：费用上限无法按预计费用检查">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>The price table has no price for %1: the cost cap cannot be checked against the estimate</translation>
    </message>
    <message id="价格表无法读取：%1（%2）；本次按内置价格估算">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation>The price table cannot be read: %1 (%2); this run is estimated at the built-in prices</translation>
    </message>
    <message id="价格表第 %1 行无法读取：%2（应为“站点 模型 单位 单价 币种”，如 intl seedream-4-5 image 0.04 USD）；本次按内置价格估算。价格表：%3">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation>Line %1 of the price table cannot be read: %2 (it should be "site model unit price currency", e.g. intl seedream-4-5 image 0.04 USD); this run is estimated at the built-in prices. Price table: %3</translation>
    </message>
    <message id="任务列表中没有上次的创建，找回不新建任务：可用“重试失败项”重新创建">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>The last creation is not in the task list, and a recovery creates no task: use Retry failed (--retry-failed) to create it again</translation>
    </message>
    <message id="任务列表中没有上次的创建，重新创建">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>The last creation is not in the task list: creating again</translation>
    </message>
    <message id="任务已停止">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Task stopped</translation>
    </message>
    <message id="任务已停止（未开始 %1 条）">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Task stopped (%1 not started)</translation>
    </message>
    <message id="任务未能开始：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>The task could not start: </translation>
    </message>
    <message id="任务表">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Task table</translation>
    </message>
    <message id="任务表…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Task table…</translation>
    </message>
    <message id="任务表不存在或不是普通文件：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The task table does not exist or is not a regular file: </translation>
    </message>
    <message id="任务表是空的：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The task table is empty: </translation>
    </message>
    <message id="任务表有 %1 行不能运行：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>%1 rows of the task table cannot run:</translation>
    </message>
    <message id="任务表有未知的列：%1（可用的列：%2；提示词中写 {列名} 的列为变量）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The task table has an unknown column: %1 (the columns it takes: %2; a column a prompt names as {column} is a variable)</translation>
    </message>
    <message id="任务表没有列名：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The task table has no column names: </translation>
    </message>
    <message id="任务表没有数据行：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The task table has no data rows: </translation>
    </message>
    <message id="任务表的列重复：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>A column of the task table appears twice: </translation>
    </message>
    <message id="任务表过大（超过 256 MB）：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The task table is too large (over 256 MB): </translation>
    </message>
    <message id="任务表（CSV，每行一个任务：提示词、图片、尺寸、种子、数量、文件名…）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Task table (CSV, one task a row: prompt, images, size, seed, count, file name…)</translation>
    </message>
    <message id="任务表：%1（%2）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Task table: %1 (%2)</translation>
    </message>
    <message id="任务表：未使用">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Task table: not used</translation>
    </message>
    <message id="优先级">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Priority</translation>
    </message>
    <message id="优先级 %1 无效（需 0–9 的整数）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Priority %1 is invalid (a whole number from 0 to 9)</translation>
    </message>
    <message id="优先级 0">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Priority 0</translation>
    </message>
    <message id="优先级 3">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Priority 3</translation>
    </message>
    <message id="优先级 5">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Priority 5</translation>
    </message>
    <message id="优先级 9">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Priority 9</translation>
    </message>
    <message id="优先级默认">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Default priority</translation>
    </message>
    <message id="优化后提示词">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Optimised prompt</translation>
    </message>
    <message id="优化提示词（快速）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Optimise the prompt (fast)</translation>
    </message>
    <message id="优化提示词（标准）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Optimise the prompt (standard)</translation>
    </message>
    <message id="传输已中止">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Transfer aborted</translation>
    </message>
    <message id="估算费用">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Estimated cost</translation>
    </message>
    <message id="使用另一个设置文件（默认：~/AppData/Roaming/Corvanta/settings.json）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Use another settings file (default: ~/AppData/Roaming/Corvanta/settings.json)</translation>
    </message>
    <message id="使用文件夹中的全部图片（按文件名顺序）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Use every image in the folder (in file-name order)</translation>
    </message>
    <message id="使用缓存的可用模型结果（%1）">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Using the cached list of available models (%1)</translation>
    </message>
    <message id="保存 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Key saved</translation>
    </message>
    <message id="保存/更新 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Save/update key</translation>
    </message>
    <message id="保存失败：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Saving failed: </translation>
    </message>
    <message id="保存请求被拒绝（解锁提示被取消）">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>The save was refused (the unlock prompt was cancelled)</translation>
    </message>
    <message id="停止">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Stop</translation>
    </message>
    <message id="停止中">
        <location filename="src/engine/run/run_state.h"/>
        <source></source>
        <translation>Stopping</translation>
    </message>
    <message id="停止时取消仍在排队的视频任务（不再计费，也不能再找回）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>On stop, cancel video tasks still queued (no further charge; they cannot be recovered)</translation>
    </message>
    <message id="停止时取消排队中的视频任务">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Cancel queued video tasks on stop</translation>
    </message>
    <message id="允许模型联网搜索（Seedream 5.0 lite；搜索次数记入用量）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Let the model search the web (Seedream 5.0 lite; searches count toward usage)</translation>
    </message>
    <message id="先做便宜的 480p 草稿；满意后点“草稿成片”，7 天内由草稿生成成片">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Make cheap 480p drafts first; when you like one, press Finals from drafts to make its final within 7 days</translation>
    </message>
    <message id="先出 480p 草稿（Seedance 1.5 pro、2.5），满意后用 --finish-drafts 做成片">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Make 480p drafts first (Seedance 1.5 pro, 2.5); when satisfied, make the finals with --finish-drafts</translation>
    </message>
    <message id="先出草稿（480p）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Drafts first (480p)</translation>
    </message>
    <message id="先用“推荐 / 轻量稳”，想要更高质量再切“质量优先”。">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>Start with “recommended / light”; switch to “quality first” for higher quality.</translation>
    </message>
    <message id="先用“推荐质量”；赶时间用“快速”；图生视频用“图生视频”；2.0 仅作实验入口。">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>Start with “recommended quality”; “fast” when in a hurry; “from an image” for a video from an image; 2.0 is experimental.</translation>
    </message>
    <message id="全部">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>All</translation>
    </message>
    <message id="全部完成">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>All done</translation>
    </message>
    <message id="全部运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>All runs</translation>
    </message>
    <message id="共 %1 张" numerus="yes">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 image in all</numerusform>
            <numerusform>%1 images in all</numerusform>
        </translation>
    </message>
    <message id="关键帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>keyframe</translation>
    </message>
    <message id="关键帧已保存：">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Keyframe saved: </translation>
    </message>
    <message id="关键帧提示词过长（%1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>keyframe prompt too long (%1 characters, at most %2)</translation>
    </message>
    <message id="关键帧未能生成：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>The keyframe could not be made: </translation>
    </message>
    <message id="关键帧缺少提示词（写作“关键帧：&lt;提示词&gt;”）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The keyframe has no prompt (write it as “关键帧：&lt;prompt&gt;”)</translation>
    </message>
    <message id="关闭">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Close</translation>
    </message>
    <message id="关闭预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>Close the preview</translation>
    </message>
    <message id="内存不足，无法处理这个结果">
        <location filename="src/client/ark_error.h"/>
        <source></source>
        <translation>Out of memory while handling this result</translation>
    </message>
    <message id="写入元数据">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Write metadata</translation>
    </message>
    <message id="写出本页模式的示例任务表（CSV，可用 Excel 或 WPS 编辑）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Write an example task table for this page's mode (CSV; edit it in Excel, LibreOffice or WPS)</translation>
    </message>
    <message id="分">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>min</translation>
    </message>
    <message id="分辨率">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Resolution</translation>
    </message>
    <message id="分辨率：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Resolution:</translation>
    </message>
    <message id="列表">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>List</translation>
    </message>
    <message id="创建结果未知">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Creation result unknown</translation>
    </message>
    <message id="创建结果未知（未能查询服务的任务列表，为免重复计费未重新创建）：">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>Creation result unknown (the service's task list could not be read; nothing was created again so as not to pay twice): </translation>
    </message>
    <message id="创建结果未知（请求于 %1 发出，任务可能已创建并计费，请在控制台核对）：%2">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Creation result unknown (the request was sent at %1; the task may have been created and billed, check the console): %2</translation>
    </message>
    <message id="创建结果未知（请求于 %1 发出，图片可能已生成并计费，请在控制台核对）：%2">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Creation result unknown (the request was sent at %1; the images may have been made and billed, check the console): %2</translation>
    </message>
    <message id="创建视频任务失败（3种请求格式均未通过）：">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Creating the video task failed (none of the 3 request forms was accepted): </translation>
    </message>
    <message id="创建请求被重定向，未再发送（HTTP %1 → %2）：服务未在此地址受理，未创建任务">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>The creation request was redirected and not sent again (HTTP %1 → %2): the service did not take it at this address, no task was created</translation>
    </message>
    <message id="创建请求被重定向，未跟随（HTTP %1 → %2）：服务可能已受理并计费">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>The creation request was redirected and not followed (HTTP %1 → %2): the service may have taken it and billed it</translation>
    </message>
    <message id="刷新可用方案">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Refresh available plans</translation>
    </message>
    <message id="原因：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: </translation>
    </message>
    <message id="原因：%1，请等额度恢复或到控制台调整">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: %1; wait for the quota to come back or change it in the console</translation>
    </message>
    <message id="原因：API Key 无效或已过期，请重新保存 Key">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the API key is invalid or has expired; save the key again</translation>
    </message>
    <message id="原因：内容涉及版权等政策限制（也包括输入或生成的音频），请更换素材或提示词">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the content meets a copyright or other policy limit (input or generated audio included); change the material or the prompt</translation>
    </message>
    <message id="原因：参数 %1 不被接受，请检查该项设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: parameter %1 is not accepted; check that setting</translation>
    </message>
    <message id="原因：参考方式与所给素材不符（编辑、延长需恰好 1 个参考视频），请检查“参考方式”与参考视频">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the reference type does not fit the material (edit and extend take exactly 1 reference video); check Reference type and the reference videos</translation>
    </message>
    <message id="原因：参考方式对素材的要求未满足（如源视频时长），请检查参考视频">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the reference type's needs are not met (e.g. the source video's length); check the reference videos</translation>
    </message>
    <message id="原因：同时进行的请求超过账户的并发额度（与充值额相关），请降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: more requests at once than the account's concurrency quota (tied to its balance); lower Concurrency and press Retry failed</translation>
    </message>
    <message id="原因：图片链接为空，请检查图片 URL 列表或任务表">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: an image link is empty; check the image URL list or the task table</translation>
    </message>
    <message id="原因：图片链接无效或图片格式不受支持，请检查链接与图片">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: an image link is invalid or its format unsupported; check the links and images</translation>
    </message>
    <message id="原因：已用完该模型的周期额度（5 小时、每周或每月上限，或免费额度），请等额度恢复或到控制台调整">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: this model's periodic quota is used up (5-hour, weekly or monthly cap, or the free quota); wait for it to return or adjust it in the console</translation>
    </message>
    <message id="原因：已达到控制台中设置的用量上限，请调整上限后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the usage cap set in the console is reached; raise the cap and try again</translation>
    </message>
    <message id="原因：提示词或图片被判定为敏感内容，请修改后重试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the prompt or an image was judged sensitive; change it and try again</translation>
    </message>
    <message id="原因：有参数不被接受，请检查尺寸、时长等设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: a parameter was not accepted, check the size, duration and other settings</translation>
    </message>
    <message id="原因：服务只拒绝了生成的音频，关闭生成音频后重试（lumitrel-batch --retry-failed --no-audio；窗口中“重试失败项”会问是否不生成音频）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Reason: the service refused only the generated audio; retry with audio off (lumitrel-batch --retry-failed --no-audio; in the window, "Retry failed" asks whether to leave the audio out)</translation>
    </message>
    <message id="原因：服务因欠费已暂停，请充值后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the service is suspended for an overdue balance; top up and try again</translation>
    </message>
    <message id="原因：服务繁忙或内部错误，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the service is busy or had an internal error; press Retry failed later</translation>
    </message>
    <message id="原因：服务返回错误代码 %1（暂无说明），详见上面的原文">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the service returned error code %1 (no description yet); see the original text above</translation>
    </message>
    <message id="原因：此账号尚未开通该服务，请到控制台开通后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: this account has not enabled the service; enable it in the console and try again</translation>
    </message>
    <message id="原因：生成的结果被判定为敏感内容，可换个提示词或重试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the result was judged sensitive; change the prompt or try again</translation>
    </message>
    <message id="原因：该模型 ID 的访问已被停用，请到控制台确认或换用其他模型">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: access to this model ID is disabled; check the console or use another model</translation>
    </message>
    <message id="原因：该模型不支持参数 %1，请关闭该选项或换一个模型">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the model does not support parameter %1; turn that option off or use another model</translation>
    </message>
    <message id="原因：该模型尚未在此账号开通，请到控制台开通后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the model is not enabled for this account; enable it in the console and try again</translation>
    </message>
    <message id="原因：请求缺少参数 %1，请检查该项设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the request lacks parameter %1; check that setting</translation>
    </message>
    <message id="原因：请求缺少参数，请检查设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the request lacks a parameter, check the settings</translation>
    </message>
    <message id="原因：请求过于频繁（限流），可降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: requests too frequent (rate limit); lower Concurrency and press Retry failed</translation>
    </message>
    <message id="原因：请求量增长过快，请降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: requests grew too fast; lower Concurrency and press Retry failed</translation>
    </message>
    <message id="原因：账户已欠费，请充值后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the account is overdue; top up and try again</translation>
    </message>
    <message id="原因：输入图片含真实人物（隐私信息），服务不接受；真人面孔需先在素材库授权后以 asset:// 引用，或换一张图">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: the input image shows a real person (private information), which the service refuses; a real face must first be authorised in the asset library and referenced as asset://, or use another image</translation>
    </message>
    <message id="原因：额度或配额不足（也可能是排队中的任务过多），请检查账户余额与配额">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cause: not enough balance or quota (or too many queued tasks); check the account's balance and quotas</translation>
    </message>
    <message id="参数错误">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>Parameter error</translation>
    </message>
    <message id="参考">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Reference</translation>
    </message>
    <message id="参考图 %1 张加组图 %2 张，合计最多 %3 张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>%1 reference images plus %2 group images: %3 at most in all</translation>
    </message>
    <message id="参考图 %1 张，最多 %2 张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>%1 reference images; %2 at most</translation>
    </message>
    <message id="参考图不能与首帧、尾帧同用">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Reference images cannot be used with a first or last frame</translation>
    </message>
    <message id="参考方式">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Reference type</translation>
    </message>
    <message id="参考方式 %1 无效（可选 reference、edit、extend）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Reference type %1 is invalid (reference, edit or extend)</translation>
    </message>
    <message id="参考方式 %1 需要恰好 1 个参考视频（现有 %2 个）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Reference type %1 needs exactly 1 reference video (there are %2)</translation>
    </message>
    <message id="参考方式。编辑：按提示词改第 1 个参考视频，保持时长与比例；延长：接着它生成，只返回新增片段">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Reference type. Edit: change the first reference video by the prompt, keeping its length and ratio; extend: continue it and return only the new part</translation>
    </message>
    <message id="参考片段 %1 秒，%2 要求每段至少 %3 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>A reference clip of %1 s; %2 needs each to be at least %3 s</translation>
    </message>
    <message id="参考片段 %1：%2 秒">
        <location filename="src/engine/run/clip_check.cpp"/>
        <source></source>
        <translation>Reference clip %1: %2 s</translation>
    </message>
    <message id="参考视频 %1 个，%2 最多 %3 个">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 reference videos; %2 takes %3 at most</translation>
    </message>
    <message id="参考视频 / 音频：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Reference video / audio:</translation>
    </message>
    <message id="参考视频 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Reference video URL</translation>
    </message>
    <message id="参考视频、参考音频需为 http(s) 链接：">
        <location filename="src/engine/form/model_choices.cpp"/>
        <source></source>
        <translation>Reference videos and audio must be http(s) links: </translation>
    </message>
    <message id="参考视频与音频共 %1 秒，%2 最多 %3 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Reference video and audio of %1 s in all; %2 takes %3 s at most</translation>
    </message>
    <message id="参考视频的用法：参考、编辑（保持时长与比例）或延长（只返回新增片段）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>How the reference video is used: reference, edit (keeping length and ratio) or extend (only the new part is returned)</translation>
    </message>
    <message id="参考视频链接（Seedance 2.0 / 2.5；不能与首帧图同用）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Reference video links (Seedance 2.0 / 2.5; not with a first-frame image)</translation>
    </message>
    <message id="参考视频链接，多个用空格隔开">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Reference video links, separated by spaces</translation>
    </message>
    <message id="参考音频 %1 个，%2 最多 %3 个">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 reference audio clips; %2 takes %3 at most</translation>
    </message>
    <message id="参考音频 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Reference audio URL</translation>
    </message>
    <message id="参考音频链接">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Reference audio links</translation>
    </message>
    <message id="参考音频链接（Seedance 2.0 需同时有参考图或参考视频）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Reference audio links (Seedance 2.0 also needs a reference image or video)</translation>
    </message>
    <message id="发现 %1 个未保存的图片结果，结果链接仍有效">
        <location filename="src/engine/records/journal_reader.cpp"/>
        <source></source>
        <translation>Found %1 unsaved image result(s) whose links are still valid</translation>
    </message>
    <message id="发现 %1 个未取回的视频任务">
        <location filename="src/engine/records/journal_reader.cpp"/>
        <source></source>
        <translation>%1 video tasks not yet fetched were found</translation>
    </message>
    <message id="变量">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Variables</translation>
    </message>
    <message id="变量/对比">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Variables/comparison</translation>
    </message>
    <message id="变量与对比">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>Variables and comparison</translation>
    </message>
    <message id="变量应写作“名字=值1,值2”或“名字=@文件”：">
        <location filename="src/engine/inputs/prompt_template.cpp"/>
        <source></source>
        <translation>A variable is written “name=value1,value2” or “name=@file”: </translation>
    </message>
    <message id="变量：">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Variables:</translation>
    </message>
    <message id="另有 %1 个视频任务仍在服务端生成（会计费，用量未计入上面）；可稍后用“找回视频”取回">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>%1 more video tasks are still being made on the service (they are billed; their usage is not counted above); fetch them later with Recover videos</translation>
    </message>
    <message id="只估算：打印预计的图片数或视频 tokens 与估算费用，不发送任何请求">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Estimate only: print the expected images or video tokens and the estimated cost, send no request</translation>
    </message>
    <message id="只有一个选项可以读标准输入（-）">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Only one option can read standard input (-)</translation>
    </message>
    <message id="只有图片生成模型可兼作编辑">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>only an image generation model can also edit</translation>
    </message>
    <message id="可用模型检查%1：共识别到 %2 个模型标识">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Available-model check %1: %2 model ids found</translation>
    </message>
    <message id="可用模型检查失败：%1（部分站点可能未开放 /models，可直接尝试生成）">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>The available-model check failed: %1 (some sites do not offer /models; you can try generating directly)</translation>
    </message>
    <message id="可选 ">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>choices: </translation>
    </message>
    <message id="各变量逐行对应（第 1 个配第 1 个），不做交叉组合">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Pair the variables line by line (first with first) instead of crossing them</translation>
    </message>
    <message id="合成故事“%1”：%2 个镜头">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Joining story “%1”: %2 shots</translation>
    </message>
    <message id="同名文件夹已存在">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>A folder of that name exists</translation>
    </message>
    <message id="同时进行的生成数（1–32）。1 = 一次只生成一个，一个完成后再开始下一个。&#10;视频生成最多按 10 计：Seedance 1.0 pro / 1.0 pro fast / 1.5 pro 每个账号每个模型最多 10 个运行中任务（1.0 lite 为 5 个，2.0 个人账号为 3 个），超出的任务会在服务端排队。&#10;Seedream / SeedEdit 每个模型每分钟最多 500 张图片。遇到限流（429）会自动等待后重试，并暂时减少并发。">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Generations at once (1–32). 1 = one at a time, the next starting when one finishes.
Video generation counts at most 10: Seedance 1.0 pro / 1.0 pro fast / 1.5 pro allow at most 10 running tasks per model per account (1.0 lite 5, 2.0 personal accounts 3); more are queued on the service.
Seedream / SeedEdit allow at most 500 images a minute per model. A rate limit (429) is waited out and retried, with fewer at once for a while.</translation>
    </message>
    <message id="含空的或过长的项">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>holds an empty or overlong item</translation>
    </message>
    <message id="启动">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>start-up</translation>
    </message>
    <message id="响应不是 JSON">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The answer is not JSON</translation>
    </message>
    <message id="响应不是 JSON：">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>The answer is not JSON: </translation>
    </message>
    <message id="响应过大（超过 %1 MB）">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>The answer is too large (over %1 MB)</translation>
    </message>
    <message id="商品图">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>Product shots</translation>
    </message>
    <message id="国际站（高级）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>International site (advanced)</translation>
    </message>
    <message id="图片 %1 张" numerus="yes">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 image</numerusform>
            <numerusform>%1 images</numerusform>
        </translation>
    </message>
    <message id="图片 (*.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff *.gif *.heic *.heif);;All (*.*)">
        <location filename="src/ui/dialogs.cpp"/>
        <source></source>
        <translation>Images (*.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff *.gif *.heic *.heif);;All (*.*)</translation>
    </message>
    <message id="图片 URL / URL TXT">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Image URL / URL TXT</translation>
    </message>
    <message id="图片 URL / URL TXT：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Image URL / URL TXT:</translation>
    </message>
    <message id="图片 URL 或 URL TXT（图片编辑的源图；视频生成的首帧图，即图生视频）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Image URLs or a URL TXT (the sources of an image edit; the first frames of a video, i.e. video from an image)</translation>
    </message>
    <message id="图片先用“推荐 / 轻量稳”；不满意再换“质量优先”。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>For images start with “recommended / light”; if not satisfied, switch to “quality first”.</translation>
    </message>
    <message id="图片数">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Images</translation>
    </message>
    <message id="图片既不是链接也不是本地文件：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>An image is neither a link nor a local file: </translation>
    </message>
    <message id="图片生成">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>Image generation</translation>
    </message>
    <message id="图片生成尺寸，例如 2048x2048">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Image size, e.g. 2048x2048</translation>
    </message>
    <message id="图片生成（5.0 flash）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image generation (5.0 flash)</translation>
    </message>
    <message id="图片生成（5.0 pro）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image generation (5.0 pro)</translation>
    </message>
    <message id="图片生成（5.5 新版）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image generation (5.5, newest)</translation>
    </message>
    <message id="图片生成（Seedream）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Image generation (Seedream)</translation>
    </message>
    <message id="图片生成（兼容稳妥）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image generation (compatible)</translation>
    </message>
    <message id="图片生成（推荐 / 轻量稳）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image generation (recommended / light)</translation>
    </message>
    <message id="图片生成（经典备选）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image generation (classic)</translation>
    </message>
    <message id="图片生成（质量优先）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image generation (quality first)</translation>
    </message>
    <message id="图片编辑">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>Image edit</translation>
    </message>
    <message id="图片编辑 | 图片生成 | 视频生成（也可写 edit | image | video）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>edit | image | video (or 图片编辑 | 图片生成 | 视频生成)</translation>
    </message>
    <message id="图片编辑已替你固定推荐方案，直接填内容即可。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>The recommended plan for image edits is already chosen; just fill in the inputs.</translation>
    </message>
    <message id="图片编辑每行一张图片，此行 %1 张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>An image edit takes one image a row; this row has %1</translation>
    </message>
    <message id="图片编辑默认用推荐项；站点不再提供时，可改用 Seedream 4.0 及更新的模型（源图作为参考图）。">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>Image edits use the recommended model; where the site no longer offers it, Seedream 4.0 and newer edit with the source as a reference image.</translation>
    </message>
    <message id="图片编辑（SeedEdit）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Image edit (SeedEdit)</translation>
    </message>
    <message id="图片编辑（推荐）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Image edit (recommended)</translation>
    </message>
    <message id="图片编辑：lumitrel-batch --mode 图片编辑 --urls 源图.txt --prompt &quot;换成白色背景&quot; --out ./结果&#10;图片生成：lumitrel-batch --mode 图片生成 --prompts 提示词.txt --count 2 --concurrency 8 --size 2048x2048&#10;视频生成：lumitrel-batch --mode 视频生成 --prompt &quot;镜头缓慢推进&quot; --ratio 16:9 --duration 5 --out ./视频">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>image edit: lumitrel-batch --mode edit --urls sources.txt --prompt "white background" --out ./results
image generation: lumitrel-batch --mode image --prompts prompts.txt --count 2 --concurrency 8 --size 2048x2048
video generation: lumitrel-batch --mode video --prompt "slow push-in" --ratio 16:9 --duration 5 --out ./videos</translation>
    </message>
    <message id="图片输出格式（Seedream 5.0 lite 及更新的模型；PNG 结果存为 .png）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Image output format (Seedream 5.0 lite and newer; PNG results are saved as .png)</translation>
    </message>
    <message id="图生视频">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>From an image</translation>
    </message>
    <message id="图生视频模式需要提供首帧图 URL（或 URL-TXT）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Video from an image needs a first-frame image URL (or URL TXT)</translation>
    </message>
    <message id="在任务列表中找到上次创建的任务，取回而不再创建：task_id=">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>Found the last creation in the task list, fetching it instead of creating again: task_id=</translation>
    </message>
    <message id="地址无效">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>Invalid address</translation>
    </message>
    <message id="基础配置">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Basics</translation>
    </message>
    <message id="填入 Ark API Key（或在“高级设置”中把 Base URL 设为本地沙盒）">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Enter the Ark API key (or set the Base URL to the local sandbox under Advanced settings)</translation>
    </message>
    <message id="填入模板">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Fill in the template</translation>
    </message>
    <message id="填写输入：图片、提示词或任务表">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Fill in the inputs: images, prompts or a task table</translation>
    </message>
    <message id="复制提示词">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Copy prompt</translation>
    </message>
    <message id="复制种子">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Copy seed</translation>
    </message>
    <message id="多余的参数：%1（选项都以 -- 开头）">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Extra argument: %1 (every option begins with --)</translation>
    </message>
    <message id="多张图片需要在“角色”列写明首帧、尾帧或参考">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Several images need the roles column to say first frame, last frame or reference</translation>
    </message>
    <message id="大">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Large</translation>
    </message>
    <message id="大小：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Size:</translation>
    </message>
    <message id="失败">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Failed</translation>
    </message>
    <message id="完成">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Finished</translation>
    </message>
    <message id="完成时通知">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Notify when done</translation>
    </message>
    <message id="完成（失败 %1）">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>Finished (%1 failed)</translation>
    </message>
    <message id="宽x高">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>WxH</translation>
    </message>
    <message id="宽高比需在 1/%1–%1 之间">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>The aspect ratio must be between 1/%1 and %1</translation>
    </message>
    <message id="对比">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Comparison</translation>
    </message>
    <message id="对比 %1 格，">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>Comparison of %1 cells, </translation>
    </message>
    <message id="对比展开后的提示词共约 %1 MB，超过上限 %2 MB：请减少格子或缩短提示词">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>The comparison's prompts would come to about %1 MB, over the limit of %2 MB: use fewer cells or shorter prompts</translation>
    </message>
    <message id="对比有 %1 格不能运行：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>%1 cells of the comparison cannot run:</translation>
    </message>
    <message id="对比的格子过多（最多 %1 格）">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>Too many cells in the comparison (%1 at most)</translation>
    </message>
    <message id="对比轴 %1 的值 %2 不是数字">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>Value %2 of comparison axis %1 is not a number</translation>
    </message>
    <message id="对比轴“%1”既不是可对比的设置（%2），也不是提示词中的变量 {%3}">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>The comparison axis “%1” is neither a setting that can be compared (%2) nor a variable {%3} in the prompts</translation>
    </message>
    <message id="对比轴应写作“model=a,b”：">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>A comparison axis is written “model=a,b”: </translation>
    </message>
    <message id="对比轴重复：">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>A comparison axis appears twice: </translation>
    </message>
    <message id="对比轴：model、size、seed、duration、ratio、resolution、guidance或变量名，可重复">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Comparison axis: model, size, seed, duration, ratio, resolution, guidance or a variable's name, repeatable</translation>
    </message>
    <message id="对比页：">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>Comparison page: </translation>
    </message>
    <message id="对比：">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Comparison:</translation>
    </message>
    <message id="导出任务表">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Export task table</translation>
    </message>
    <message id="导出所选">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Export selected</translation>
    </message>
    <message id="导出所选…">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Export selected…</translation>
    </message>
    <message id="小">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Small</translation>
    </message>
    <message id="小时">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>hours</translation>
    </message>
    <message id="就绪">
        <location filename="src/engine/run/run_state.h"/>
        <source></source>
        <translation>Ready</translation>
    </message>
    <message id="尺寸">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Size</translation>
    </message>
    <message id="尺寸：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Size:</translation>
    </message>
    <message id="尾帧只能有一张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Only one last frame</translation>
    </message>
    <message id="尾帧已保存：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Last frame saved: </translation>
    </message>
    <message id="尾帧未能保存，下一镜无法接续：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>The last frame could not be saved; the next shot cannot follow on: </translation>
    </message>
    <message id="尾帧需要首帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>A last frame needs a first frame</translation>
    </message>
    <message id="已停止">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Stopped</translation>
    </message>
    <message id="已写出任务表模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Task table template written: </translation>
    </message>
    <message id="已写出故事表模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Story table template written: </translation>
    </message>
    <message id="已切换站点预设：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Site preset switched: </translation>
    </message>
    <message id="已创建 task_id=">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Created task_id=</translation>
    </message>
    <message id="已创建但未识别到 task_id，返回：">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Created, but no task_id found in the answer: </translation>
    </message>
    <message id="已加载保存的 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>The saved key is loaded</translation>
    </message>
    <message id="已取消">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cancelled</translation>
    </message>
    <message id="已取消排队中的视频任务 task_id=">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Cancelled the queued video task task_id=</translation>
    </message>
    <message id="已填入负面模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Negative template filled in: </translation>
    </message>
    <message id="已完成">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Done</translation>
    </message>
    <message id="已导出 %1 个文件和 CSV：%2">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Exported %1 files and a CSV: %2</translation>
    </message>
    <message id="已导出 %1 行：%2">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Exported %1 rows: %2</translation>
    </message>
    <message id="已展开高级设置">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Advanced settings shown</translation>
    </message>
    <message id="已忽略既不是链接也不是现有文件的内容：%1">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Ignored what is neither a link nor an existing file: %1</translation>
    </message>
    <message id="已抽取首帧预览">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>First-frame preview taken</translation>
    </message>
    <message id="已收起高级设置">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Advanced settings hidden</translation>
    </message>
    <message id="已放弃">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>Abandoned</translation>
    </message>
    <message id="已暂停">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Paused</translation>
    </message>
    <message id="已有任务在运行，请先停止或等待完成">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>A task is already running; stop it or wait for it to finish</translation>
    </message>
    <message id="已清理 %1 个中断的下载留下的临时文件">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Removed %1 temporary file(s) left by an interrupted download</translation>
    </message>
    <message id="已继续">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Resumed</translation>
    </message>
    <message id="已请求停止">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Stop requested</translation>
    </message>
    <message id="已读入模型表 %1（新增 %2 个模型）">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>Model table %1 read (%2 models added)</translation>
    </message>
    <message id="已跳过文件夹 %1 中指向文件夹以外的链接：%2">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>Skipped links in folder %1 that point outside it: %2</translation>
    </message>
    <message id="已达费用上限 %1（已用约 %2，估算）：不再开始新的尝试，进行中的尝试继续完成">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>Cost cap %1 reached (about %2 used, estimated): no new attempt will start; those in progress finish</translation>
    </message>
    <message id="已过期">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Expired</translation>
    </message>
    <message id="已追加负面模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Negative template appended: </translation>
    </message>
    <message id="币种">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Currency</translation>
    </message>
    <message id="常用模板">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Templates</translation>
    </message>
    <message id="常用模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Templates:</translation>
    </message>
    <message id="干净背景">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>Clean background</translation>
    </message>
    <message id="并发数">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Concurrency</translation>
    </message>
    <message id="并发数（1 到 32；视频最多 10）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Concurrency (1 to 32; 10 at most for video)</translation>
    </message>
    <message id="并发数：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Concurrency:</translation>
    </message>
    <message id="应为 %1–%2 的数">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be a number from %1 to %2</translation>
    </message>
    <message id="应为 %1–%2 的整数">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be a whole number from %1 to %2</translation>
    </message>
    <message id="应为 [最小, 最大] 两个数">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be two numbers [least, most]</translation>
    </message>
    <message id="应为 edit、image 或 video">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be edit, image or video</translation>
    </message>
    <message id="应为 true 或 false">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be true or false</translation>
    </message>
    <message id="应为 { … }">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be { … }</translation>
    </message>
    <message id="应为币种，如 USD">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be a currency, e.g. USD</translation>
    </message>
    <message id="应为文字">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be text</translation>
    </message>
    <message id="应为文字列表">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be a list of texts</translation>
    </message>
    <message id="应为日期（如 2026-04-27）或 retiring">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be a date (such as 2026-04-27) or retiring</translation>
    </message>
    <message id="应为模型 id（字母、数字、.、_、-）">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>should be a model id (letters, digits, ., _, -)</translation>
    </message>
    <message id="延长">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Extend</translation>
    </message>
    <message id="延长源视频">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Extend the source video</translation>
    </message>
    <message id="开始之前：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Before starting: </translation>
    </message>
    <message id="开始任务：模式=%1，模型=%2，任务表 %3，共 %4，%5">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Run started: mode=%1, model=%2, task table %3, %4, %5</translation>
    </message>
    <message id="开始任务：模式=%1，模型=%2，共 %3，每条 %4">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Run started: mode=%1, model=%2, %3, %4 each</translation>
    </message>
    <message id="开始对比：模式=%1，共 %2 格，%3 次">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Comparison started: mode=%1, %2 cells, %3 attempts</translation>
    </message>
    <message id="开始找回视频：共 %1 个任务">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Recovering videos: %1 tasks</translation>
    </message>
    <message id="开始检查当前站点可用模型（%1）：%2">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Checking the site's available models (%1): %2</translation>
    </message>
    <message id="开始生成">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Start</translation>
    </message>
    <message id="开始用相同设置再生成：模式=%1，模型=%2，共 %3 项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Again with the same settings: mode=%1, model=%2, %3 items</translation>
    </message>
    <message id="开始重试失败项：模式=%1，模型=%2，共 %3 项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Retrying failed attempts: mode=%1, model=%2, %3 items</translation>
    </message>
    <message id="当前模式的高级 JSON，例如 '{&quot;seed&quot;:1}'">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>The current mode's advanced JSON, e.g. '{"seed":1}'</translation>
    </message>
    <message id="当前站点没有需要找回的视频任务">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>The current site has no video tasks to recover</translation>
    </message>
    <message id="当前站点：%1。%2">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Current site: %1. %2</translation>
    </message>
    <message id="当前输入框显示的是已保存 Key 的占位星号。如需更换，请点击输入框后再粘贴新 Key。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>The box shows placeholder stars for the saved key. To change it, click the box and paste the new key.</translation>
    </message>
    <message id="成功">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Succeeded</translation>
    </message>
    <message id="成功 %1，失败 %2">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>%1 succeeded, %2 failed</translation>
    </message>
    <message id="所选文件超过 4 GB，无法打包：">
        <location filename="src/engine/records/zip_writer.cpp"/>
        <source></source>
        <translation>The selected files exceed 4 GB and cannot be packed: </translation>
    </message>
    <message id="所选项目中没有失败或已停止的尝试">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>None of the selected items has a failed or stopped attempt</translation>
    </message>
    <message id="所选项目属于另一个站点（%1），请切换到该站点后再试">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>The selected items belong to another site (%1); switch to that site and try again</translation>
    </message>
    <message id="所选项目来自不同的模式，请按模式分别选择">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>The selected items come from different modes; select by mode</translation>
    </message>
    <message id="手动">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>by hand</translation>
    </message>
    <message id="打开所在文件夹">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Open containing folder</translation>
    </message>
    <message id="打开文件">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Open file</translation>
    </message>
    <message id="打开的文件过多">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>Too many open files</translation>
    </message>
    <message id="打开输出">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Open output</translation>
    </message>
    <message id="打开预览">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Open preview</translation>
    </message>
    <message id="执行与输出">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Run and output</translation>
    </message>
    <message id="找回的视频任务属于故事：取回后故事继续">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>The recovered video task belongs to a story: once fetched, the story goes on</translation>
    </message>
    <message id="找回视频">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Recover videos</translation>
    </message>
    <message id="找回视频任务 task_id=">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Recovering video task task_id=</translation>
    </message>
    <message id="找回视频（%1）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Recover videos (%1)</translation>
    </message>
    <message id="找回输出目录中未取回的视频任务（同窗口的“找回视频”）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Fetch the video tasks of the output folder not yet fetched (the window's Recover videos)</translation>
    </message>
    <message id="把所选的 %1 个结果（%2 个文件）移到回收站？可从桌面的回收站恢复。">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Move the %1 selected results (%2 files) to the trash? They can be restored from the desktop's trash.</translation>
    </message>
    <message id="把所选结果所在的那次运行（未选时为最近一次）写成任务表，可在表格软件中修改后再运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Write the run of the selected result (or the newest run) as a task table, to edit in a spreadsheet and run again</translation>
    </message>
    <message id="把所选结果的文件和它们的 CSV（与 lumitrel-results.csv 同列）打包成 zip">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Pack the selected results' files and their CSV rows (the columns of lumitrel-results.csv) into a zip</translation>
    </message>
    <message id="把所选结果的文件移到桌面的回收站（可从回收站恢复）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Move the selected results' files to the desktop's trash (they can be restored from it)</translation>
    </message>
    <message id="把提示词、种子、模型等写入每个结果文件（图片为 XMP，视频为 MP4 标签），其他软件也能看到；不含 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Write the prompt, seed, model and so on into each result file (XMP for images, MP4 tags for videos), for other programs to see; never the key</translation>
    </message>
    <message id="按“停止”时，仍在排队（queued）的视频任务会被取消，不再计费，也不能再找回；&#10;已在生成的任务无法取消，照常可用“找回视频”取回。">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>On Stop, video tasks still queued are cancelled, no longer billed and cannot be recovered;
tasks already being made cannot be cancelled and can be fetched with Recover videos as usual.</translation>
    </message>
    <message id="按价格表估算的费用上限（价格表的币种，如 USD）；留空表示不限。&#10;预计费用高于上限时，开始前会先询问；运行中已用费用达到上限后不再开始新的尝试，进行中的尝试照常完成。">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>A cap on the estimated cost by the price table (in its currency, e.g. USD); empty means no cap.
When the estimate is above the cap, the start asks first; once the cost used reaches the cap, no new attempt starts and those in progress finish.</translation>
    </message>
    <message id="按提示词">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>By prompt</translation>
    </message>
    <message id="按模型">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>By model</translation>
    </message>
    <message id="按离线推理（service_tier=flex）提交：约半价，任务可能排队数小时，每分钟查询一次；时限内未开始生成的任务会过期。&#10;关闭窗口后可用“找回视频”取回。">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Send as offline inference (service_tier=flex): about half the price; a task may queue for hours and is checked once a minute; one not begun within the time limit expires.
After closing the window, fetch them with Recover videos.</translation>
    </message>
    <message id="排序：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Sort:</translation>
    </message>
    <message id="排队中">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>queued</translation>
    </message>
    <message id="接口成功但未找到">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>the call succeeded but found no</translation>
    </message>
    <message id="接口成功但未找到图片结果">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>The call succeeded but no image result was found</translation>
    </message>
    <message id="接口成功但未找到图片结果：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>The call succeeded but no image result was found: </translation>
    </message>
    <message id="提示">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Note</translation>
    </message>
    <message id="提示词">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Prompt</translation>
    </message>
    <message id="提示词 TXT">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Prompt TXT</translation>
    </message>
    <message id="提示词 TXT（可选）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Prompt TXT (optional):</translation>
    </message>
    <message id="提示词 TXT，每行一条（- 为标准输入；--urls、--table 同样可用 -）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Prompt TXT, one a line (- for standard input; --urls and --table take - too)</translation>
    </message>
    <message id="提示词 TXT：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Prompt TXT:</translation>
    </message>
    <message id="提示词中的 {名字} 由这里的取值填入：名字=值1,值2，或 名字=@列表.txt（每行一个）；多个变量用分号分隔。提示词里也可直接写 {红|蓝|绿}；{{ 写出一个括号。">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>A {name} in a prompt is filled from the values here: name=value1,value2, or name=@list.txt (one a line); separate variables with semicolons. A prompt may also hold {red|blue|green} itself; {{ writes a brace.</translation>
    </message>
    <message id="提示词中的“%1”会被服务读作%2，与参考方式 %3 不符：请把参考方式改为 %4，或改写提示词">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>The service reads "%1" in the prompt as %2, which does not match the task type %3: set the task type to %4, or reword the prompt</translation>
    </message>
    <message id="提示词优化">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Prompt optimisation</translation>
    </message>
    <message id="提示词优化 %1 不适用于 %2（可选 %3）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Prompt optimisation %1 does not suit %2 (choices: %3)</translation>
    </message>
    <message id="提示词优化 %1 无效（可选 standard、fast）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Prompt optimisation %1 is invalid (standard or fast)</translation>
    </message>
    <message id="提示词模板">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Prompt template</translation>
    </message>
    <message id="提示词模板 {NAME} 的取值（或 NAME=@列表.txt，每行一个），可重复">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Values of the prompt template's {NAME} (or NAME=@list.txt, one a line), repeatable</translation>
    </message>
    <message id="提示词模板的变量“%1”没有值">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>Variable “%1” of the prompt template has no values</translation>
    </message>
    <message id="提示词模板的变量（{颜色} 由“颜色=红,蓝”填入）与对比轴（模型、尺寸、种子……）：一次生成所有组合，结果排成对比表">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Prompt template variables ({color} filled by “color=red,blue”) and comparison axes (model, size, seed…): every combination in one run, the results laid out as a comparison table</translation>
    </message>
    <message id="提示词模板组合过多：%1 条（最多 %2 条）">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>Too many prompt template combinations: %1 (%2 at most)</translation>
    </message>
    <message id="提示词过长（%1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>prompt too long (%1 characters, at most %2)</translation>
    </message>
    <message id="提示词（每行一条）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Prompts (one a line):</translation>
    </message>
    <message id="提示词：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Prompt:</translation>
    </message>
    <message id="提示：%1 即将下线%2">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Note: %1 is being retired%2</translation>
    </message>
    <message id="提示：%1 将于 %2 下线（还有 %3 天）%4">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Note: %1 will be retired on %2 (in %3 days)%4</translation>
    </message>
    <message id="提示：Seedance 2.0 属于实验入口；当前账号/站点若失败，建议直接切回“视频生成（推荐质量）”。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>Note: Seedance 2.0 is experimental; if it fails for this account or site, switch back to “Video generation (recommended quality)”.</translation>
    </message>
    <message id="提示：图片生成模型名可能写错或未开通权限。中国站常用 doubao-seedream-4-5-251128 / doubao-seedream-4-0-250828 / doubao-seedream-3-0-t2i-250415；国际站常用 seedream-4-5-251128 / seedream-4-0-250828 / seedream-3-0-t2i-250415。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>Note: the image model name may be wrong or not enabled. The China site usually has doubao-seedream-4-5-251128 / doubao-seedream-4-0-250828 / doubao-seedream-3-0-t2i-250415; the international site seedream-4-5-251128 / seedream-4-0-250828 / seedream-3-0-t2i-250415.</translation>
    </message>
    <message id="提示：当前模型“%1”不在探测结果中（已保留你的手动输入）。">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Note: the current model “%1” is not among those found (what you typed is kept).</translation>
    </message>
    <message id="提示：当前站点与模型名可能不匹配。中国站常用 doubao-seededit-3-0-i2i-250628；国际站常用 seededit-3-0-i2i-250628。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>Note: the site and the model name may not match. The China site usually has doubao-seededit-3-0-i2i-250628; the international site seededit-3-0-i2i-250628.</translation>
    </message>
    <message id="提示：站点未列出 %1，将使用其列出的同版本模型 %2">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Note: the site does not list %1; the same version it lists, %2, is used</translation>
    </message>
    <message id="提示：视频模型名/站点可能不匹配。中国站常用 doubao-seedance-1-5-pro / doubao-seedance-1-0-pro / doubao-seedance-1-0-pro-fast；国际站常用 seedance-1-5-pro / seedance-1-0-pro / seedance-1-0-pro-fast。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>Note: the video model name and the site may not match. The China site usually has doubao-seedance-1-5-pro / doubao-seedance-1-0-pro / doubao-seedance-1-0-pro-fast; the international site seedance-1-5-pro / seedance-1-0-pro / seedance-1-0-pro-fast.</translation>
    </message>
    <message id="搜索提示词">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Search prompts</translation>
    </message>
    <message id="操作日志">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Log</translation>
    </message>
    <message id="收藏">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Starred</translation>
    </message>
    <message id="收藏或取消收藏所选结果（记在运行记录中，下次打开仍在）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Star or unstar the selected results (kept in the journal; still there next time)</translation>
    </message>
    <message id="故事">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Stories</translation>
    </message>
    <message id="故事“%1”未合成：%2 个镜头中只有 %3 个已完成（%4）；运行故事表可把缺少的镜头做完">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Story “%1” not joined: only %3 of its %2 shots are done (%4); run the story table to make the missing shots</translation>
    </message>
    <message id="故事“%1”未能合成：%2">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Story “%1” could not be joined: %2</translation>
    </message>
    <message id="故事“%1”的第一个镜头没有上一镜尾帧可用">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>The first shot of story “%1” has no previous last frame to use</translation>
    </message>
    <message id="故事“%1”的镜头 %2 重复">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Shot %2 of story “%1” appears twice</translation>
    </message>
    <message id="故事“%1”镜头 %2 的 %3 条已完成，等待选用：在结果库的故事视图中点“选用此条”，故事从选用的一条继续">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>The %3 takes of shot %2 of story “%1” are done and wait for a pick: in the results gallery's story view press Use this take; the story goes on from the take picked</translation>
    </message>
    <message id="故事“%1”镜头 %2 的 %3 条已完成，请选用一条">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>The %3 takes of shot %2 of story “%1” are done; pick one</translation>
    </message>
    <message id="故事“%1”镜头 %2 选用第 %3 条">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Story “%1” shot %2: take %3 picked</translation>
    </message>
    <message id="故事从这一条继续：下一镜以它的尾帧开头，合成时用它">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>The story goes on from this take: the next shot opens on its last frame, and the join uses it</translation>
    </message>
    <message id="故事只用于视频生成">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Stories are only for video generation</translation>
    </message>
    <message id="故事名无效：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Invalid story name: </translation>
    </message>
    <message id="故事完成：%1（%2 个镜头，共 %3 秒%4）">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Story finished: %1 (%2 shots, %3 s in all%4)</translation>
    </message>
    <message id="故事表未能写入：">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>The story table could not be written: </translation>
    </message>
    <message id="故事表：只做每个镜头的草稿，选定后（“选用”列）再运行同一表做成片">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Story tables: make only each shot's drafts; once picked (the pick column), run the same table again for the finals</translation>
    </message>
    <message id="故事：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Story:</translation>
    </message>
    <message id="文件">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>File</translation>
    </message>
    <message id="文件不存在">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>no such file</translation>
    </message>
    <message id="文件不存在：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>File does not exist: </translation>
    </message>
    <message id="文件名无效：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Invalid file name: </translation>
    </message>
    <message id="文件名模板">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>File-name template</translation>
    </message>
    <message id="文件名模板：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>File-name template:</translation>
    </message>
    <message id="文件名过长">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>File name too long</translation>
    </message>
    <message id="文件太多，无法打包：">
        <location filename="src/engine/records/zip_writer.cpp"/>
        <source></source>
        <translation>Too many files to pack: </translation>
    </message>
    <message id="文件夹不存在">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>The folder does not exist</translation>
    </message>
    <message id="文件夹不存在：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>The folder does not exist: %1</translation>
    </message>
    <message id="文件夹中没有图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>The folder holds no images (JPEG, PNG, WebP, BMP, TIFF and GIF are supported): %1</translation>
    </message>
    <message id="文件格式不支持写入元数据">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>This file format takes no metadata</translation>
    </message>
    <message id="文件超过系统允许的大小">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>The file is larger than the system allows</translation>
    </message>
    <message id="文件过大">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation>File too large</translation>
    </message>
    <message id="文件：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>File:</translation>
    </message>
    <message id="文生视频">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>From text</translation>
    </message>
    <message id="方案">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Plan</translation>
    </message>
    <message id="方案：">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Plan:</translation>
    </message>
    <message id="方舟订阅（Agent Plan）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>Ark subscription (Agent Plan)</translation>
    </message>
    <message id="方舟订阅（Agent Plan）Base URL：%1">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>Ark subscription (Agent Plan) Base URL: %1</translation>
    </message>
    <message id="无">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>None</translation>
    </message>
    <message id="无价格">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>no price</translation>
    </message>
    <message id="无权使用该模型或资源，请到控制台确认权限">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>No access to this model or resource; check the permissions in the console</translation>
    </message>
    <message id="无法保存标准输入：">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Standard input could not be saved: </translation>
    </message>
    <message id="无法写入文件：%1（%2）">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Cannot write the file: %1 (%2)</translation>
    </message>
    <message id="无法写入文件：%1（不是普通文件）">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Cannot write the file: %1 (not a regular file)</translation>
    </message>
    <message id="无法写入设置文件：%1（%2）">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>Cannot write the settings file: %1 (%2)</translation>
    </message>
    <message id="无法写入运行记录：%1（%2），本次运行不再记录">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>Cannot write the journal: %1 (%2); this run is no longer recorded</translation>
    </message>
    <message id="无法写入运行记录：%1（不是普通文件），本次运行不再记录">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>Cannot write the journal: %1 (not a regular file); this run is no longer recorded</translation>
    </message>
    <message id="无法写入：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Cannot write: </translation>
    </message>
    <message id="无法创建临时文件">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>Cannot create a temporary file</translation>
    </message>
    <message id="无法创建文件夹：">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>Cannot create the folder: </translation>
    </message>
    <message id="无法初始化网络连接">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>Cannot initialise networking</translation>
    </message>
    <message id="无法在输出目录中写临时文件">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>Cannot write a temporary file in the output folder</translation>
    </message>
    <message id="无法开始：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Cannot start: </translation>
    </message>
    <message id="无法显示">
        <location filename="src/ui/tile_delegate.cpp"/>
        <source></source>
        <translation>Cannot show</translation>
    </message>
    <message id="无法显示此文件">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>This file cannot be shown</translation>
    </message>
    <message id="无法替换文件">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>Cannot replace the file</translation>
    </message>
    <message id="无法监听端口（已被占用？），可用 --port 0 --files-port 0 任选空闲端口">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>Cannot listen on the port (in use?); --port 0 --files-port 0 takes any free ports</translation>
    </message>
    <message id="无法移到回收站：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Cannot move to the trash: </translation>
    </message>
    <message id="无法解析主机名">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cannot resolve the host name</translation>
    </message>
    <message id="无法读取文本：%1（%2）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Cannot read the text: %1 (%2)</translation>
    </message>
    <message id="无法读取文本：%1（尝试 utf-8/gbk 失败）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Cannot read the text: %1 (neither utf-8 nor gbk)</translation>
    </message>
    <message id="无法读取文本：%1（超过 %2 MB）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Cannot read the text: %1 (over %2 MB)</translation>
    </message>
    <message id="无法读取本地图片：%1（%2）">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>Cannot read the local image: %1 (%2)</translation>
    </message>
    <message id="无法读取标准输入">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Cannot read standard input</translation>
    </message>
    <message id="无法读取结果">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>Cannot read the result</translation>
    </message>
    <message id="无法读取运行记录：%1（%2）">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>Cannot read the journal: %1 (%2)</translation>
    </message>
    <message id="无法读取运行记录：%1（不是普通文件）">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>Cannot read the journal: %1 (not a regular file)</translation>
    </message>
    <message id="无法读取（不是音视频，或链接无法访问）">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>Cannot read it (not audio or video, or the link cannot be reached)</translation>
    </message>
    <message id="无法读取：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Cannot read: </translation>
    </message>
    <message id="无法连接服务器">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message id="时长">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Duration</translation>
    </message>
    <message id="时长（秒）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Duration (s)</translation>
    </message>
    <message id="时长（秒）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Duration (s):</translation>
    </message>
    <message id="时间">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Time</translation>
    </message>
    <message id="时间：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Time:</translation>
    </message>
    <message id="时限">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Time limit</translation>
    </message>
    <message id="是文件夹，不是文本文件">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>a folder, not a text file</translation>
    </message>
    <message id="显示 %1 项，共 %2 项">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Showing %1 of %2</translation>
    </message>
    <message id="显示或收起右侧的详情面板">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Show or hide the details pane on the right</translation>
    </message>
    <message id="显示最新的 %1 项，较早的结果读取中…">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Showing the newest %1; reading older results…</translation>
    </message>
    <message id="显示本帮助">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Show this help</translation>
    </message>
    <message id="显示版本">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Show the version</translation>
    </message>
    <message id="暂停">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Pause</translation>
    </message>
    <message id="暂无说明">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>no description yet</translation>
    </message>
    <message id="暂无预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>No preview yet</translation>
    </message>
    <message id="最多张数">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Max images</translation>
    </message>
    <message id="最多张数：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Max images:</translation>
    </message>
    <message id="最新在前">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Newest first</translation>
    </message>
    <message id="最早在前">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Oldest first</translation>
    </message>
    <message id="有 %1 个视频任务仍在生成并已计费，关闭后可用“找回视频”取回。仍要关闭？">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>%1 video tasks are still being made and are billed; after closing, fetch them with Recover videos. Close anyway?</translation>
    </message>
    <message id="有 %1 个请求正在进行，已发出的请求可能已计费；关闭后其结果不会保存。仍要关闭？">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>%1 requests are in progress and those sent may be billed; after closing, their results are not saved. Close anyway?</translation>
    </message>
    <message id="有参数不被接受">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>a parameter was not accepted</translation>
    </message>
    <message id="有声">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>with sound</translation>
    </message>
    <message id="服务拒绝了请求">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The service refused the request</translation>
    </message>
    <message id="服务暂不提供此尺寸">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>the service does not offer this size for now</translation>
    </message>
    <message id="服务未说明原因，可点“重试失败项”重做">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The service gave no reason; press Retry failed to make it again</translation>
    </message>
    <message id="服务未说明原因，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The service gave no reason; press Retry failed later</translation>
    </message>
    <message id="服务未返回尾帧，下一镜无法接续">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>The service returned no last frame; the next shot cannot follow on</translation>
    </message>
    <message id="服务等待请求超时，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The service timed out waiting for the request; press Retry failed later</translation>
    </message>
    <message id="服务繁忙或内部错误，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The service is busy or had an internal error; press Retry failed later</translation>
    </message>
    <message id="服务说明：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The service says: </translation>
    </message>
    <message id="未保存 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>No key saved</translation>
    </message>
    <message id="未保存 Key：系统凭据存储不可用（%1），Key 无法保存，每次需重新输入">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>No key saved: the system credential store cannot be reached (%1), so the key cannot be saved and must be typed each time</translation>
    </message>
    <message id="未保存 Key：系统凭据存储不可用，Key 无法保存，每次需重新输入">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>No key saved: the system credential store cannot be reached, so the key cannot be saved and must be typed each time</translation>
    </message>
    <message id="未开始。">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Not started.</translation>
    </message>
    <message id="未开始（运行已停止）">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Not begun (the run was stopped)</translation>
    </message>
    <message id="未找到 ffmpeg">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>ffmpeg not found</translation>
    </message>
    <message id="未找到 ffmpeg / ffprobe">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>ffmpeg / ffprobe not found</translation>
    </message>
    <message id="未找到 ffprobe">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>ffprobe not found</translation>
    </message>
    <message id="未找到系统凭据存储组件（Secret Service 或 KWallet），无法保存 Key。&#10;请安装并运行 gnome-keyring（例如 sudo apt install gnome-keyring）或 KWallet，登录桌面会话后重试。">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>No credential store (Secret Service or KWallet) was found, so the key cannot be saved.
Install and run gnome-keyring (e.g. sudo apt install gnome-keyring) or KWallet, log in to a desktop session and try again.</translation>
    </message>
    <message id="未知">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>unknown</translation>
    </message>
    <message id="未知的角色“%1”（可用：首帧、尾帧、参考、参考视频、参考音频）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Unknown role “%1” (roles: first_frame, last_frame, reference_image, reference_video, reference_audio, or 首帧, 尾帧, 参考, 参考视频, 参考音频)</translation>
    </message>
    <message id="未知选项：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Unknown option: %1</translation>
    </message>
    <message id="未能写入元数据（%1），结果按原样保存">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Metadata could not be written (%1); the result is saved as it is</translation>
    </message>
    <message id="未能取消视频任务 task_id=%1：%2">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Could not cancel video task task_id=%1: %2</translation>
    </message>
    <message id="未能测得参考片段 %1 的时长（%2），由服务检查">
        <location filename="src/engine/run/clip_check.cpp"/>
        <source></source>
        <translation>Could not measure reference clip %1 (%2); the service checks it</translation>
    </message>
    <message id="未能连接系统凭据管理器（Windows 凭据管理器），无法保存 Key。请确认该系统服务已启用后重试。">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>Could not reach the system's credential manager (Windows Credential Manager), so the key cannot be saved. Check that the service is enabled and try again.</translation>
    </message>
    <message id="未能连接系统钥匙串（Keychain），无法保存 Key。请确认钥匙串可用后重试。">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>Could not reach the system keychain, so the key cannot be saved. Check that the keychain is available and try again.</translation>
    </message>
    <message id="本周额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>This week's quota used up</translation>
    </message>
    <message id="本周额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>This week's quota used up, back at about %1</translation>
    </message>
    <message id="本地参考图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Local reference image: </translation>
    </message>
    <message id="本地图片不存在：%1">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>The local image does not exist: %1</translation>
    </message>
    <message id="本地图片不是普通文件：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>The local image is not a regular file: %1</translation>
    </message>
    <message id="本地图片在读取时发生了变化：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>The local image changed while it was read: %1</translation>
    </message>
    <message id="本地图片超过 10 MB：%1（%2）">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>The local image is over 10 MB: %1 (%2)</translation>
    </message>
    <message id="本地图片超过 6000×6000 像素：%1（%2×%3）">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>The local image is over 6000×6000 pixels: %1 (%2×%3)</translation>
    </message>
    <message id="本地尾帧图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Local last-frame image: </translation>
    </message>
    <message id="本地源图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Local source image: </translation>
    </message>
    <message id="本地路径含有无效字符：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>The local path holds invalid characters: %1</translation>
    </message>
    <message id="本地首帧图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Local first-frame image: </translation>
    </message>
    <message id="本月额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>This month's quota used up</translation>
    </message>
    <message id="本月额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>This month's quota used up, back at about %1</translation>
    </message>
    <message id="本次任务预计费用%1。">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>This run's estimated cost is %1.</translation>
    </message>
    <message id="本次用量：">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>This run used: </translation>
    </message>
    <message id="本次用量：无">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>This run used: nothing yet</translation>
    </message>
    <message id="本次运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>This run</translation>
    </message>
    <message id="本次运行没有故事“%1”的镜头 %2">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>This run has no shot %2 of story “%1”</translation>
    </message>
    <message id="条数 %1 与数量 %2 不同，只写一个">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>takes %1 and count %2 differ; write only one</translation>
    </message>
    <message id="标准输入超过 %1 MB">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Standard input is over %1 MB</translation>
    </message>
    <message id="标准输出已关闭：不再开始新的尝试，等待进行中的尝试结束">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>Standard output closed: no new attempt will start; waiting for those in progress to end</translation>
    </message>
    <message id="格">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>cells</translation>
    </message>
    <message id="模型">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Model</translation>
    </message>
    <message id="模型 %1 不接受优先级">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 takes no priority</translation>
    </message>
    <message id="模型 %1 不接受参考图">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Model %1 takes no reference images</translation>
    </message>
    <message id="模型 %1 不支持参考图">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support reference images</translation>
    </message>
    <message id="模型 %1 不支持参考方式 %2">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support reference type %2</translation>
    </message>
    <message id="模型 %1 不支持参考视频">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support reference videos</translation>
    </message>
    <message id="模型 %1 不支持参考音频">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support reference audio</translation>
    </message>
    <message id="模型 %1 不支持尾帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Model %1 does not support a last frame</translation>
    </message>
    <message id="模型 %1 不支持提示词优化">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support prompt optimisation</translation>
    </message>
    <message id="模型 %1 不支持生成音频">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Model %1 does not support generating audio</translation>
    </message>
    <message id="模型 %1 不支持联网搜索">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support web search</translation>
    </message>
    <message id="模型 %1 不支持草稿">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support drafts</translation>
    </message>
    <message id="模型 %1 不支持透明背景">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 does not support a transparent background</translation>
    </message>
    <message id="模型 %1 只输出 JPEG，不接受输出格式">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 outputs only JPEG and takes no output format</translation>
    </message>
    <message id="模型 %1 的参考音频需与参考图或参考视频同用">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Model %1 takes reference audio only with a reference image or video</translation>
    </message>
    <message id="模型 ID（或窗口中显示的方案名）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Model ID (or the plan's name the window shows)</translation>
    </message>
    <message id="模型 ID：">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Model ID: </translation>
    </message>
    <message id="模型别名自动映射：%1 -&gt; %2（按当前站点）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Model alias mapped: %1 -&gt; %2 (for the current site)</translation>
    </message>
    <message id="模型或接口不存在，请检查站点与模型名">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The model or endpoint does not exist; check the site and the model name</translation>
    </message>
    <message id="模型探测已跳过：请先输入/保存有效 API Key">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Model check skipped: enter or save a valid API key first</translation>
    </message>
    <message id="模型探测进行中，已跳过重复触发">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>A model check is in progress; the repeated request is skipped</translation>
    </message>
    <message id="模型表 %1 未采用：%2；使用内置模型表">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>Model table %1 not used: %2; the built-in model table is used</translation>
    </message>
    <message id="模型：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Model:</translation>
    </message>
    <message id="模式">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Mode</translation>
    </message>
    <message id="模式已切换：%1 → %2">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Mode changed: %1 → %2</translation>
    </message>
    <message id="模式提示">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>Mode hint</translation>
    </message>
    <message id="模式：">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Mode:</translation>
    </message>
    <message id="模板">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Template</translation>
    </message>
    <message id="正在导出 %1 个文件…">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Exporting %1 files…</translation>
    </message>
    <message id="正在检查任务表：%1">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Checking the task table: %1</translation>
    </message>
    <message id="此输出目录还没有可导出的运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>This output folder has no run to export yet</translation>
    </message>
    <message id="此输出目录还没有结果">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>This output folder has no results yet</translation>
    </message>
    <message id="此输出目录还没有结果。&#10;在主窗口选择模式、填写提示词或图片，点“开始生成”：每个结果会出现在这里，可查看、重试与再生成。">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>This output folder has no results yet.
In the main window choose a mode, fill in prompts or images and press Start: each result appears here, to view, retry and make again.</translation>
    </message>
    <message id="此镜头以%1开头，图片只可再写尾帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>This shot opens on the %1; its images may add only a last frame</translation>
    </message>
    <message id="此镜头没有上一镜，未开始">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>This shot has no previous shot and was not begun</translation>
    </message>
    <message id="每个模型应为 { … }">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>each model should be { … }</translation>
    </message>
    <message id="每个模型需写明 id">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>each model needs an id</translation>
    </message>
    <message id="每完成一次尝试，在标准输出打印一行 JSON（运行记录中的尝试行），代替结果路径；日志始终在标准错误">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>A JSON line on standard output for each finished attempt (the journal's attempt line) in place of the result paths; the log is always on standard error</translation>
    </message>
    <message id="每条生成">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Per input</translation>
    </message>
    <message id="每条生成次数">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Generations per input</translation>
    </message>
    <message id="每条生成：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Per input:</translation>
    </message>
    <message id="每边需 %1–%2 像素">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>each side needs %1–%2 pixels</translation>
    </message>
    <message id="比例">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Ratio</translation>
    </message>
    <message id="比例：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Ratio:</translation>
    </message>
    <message id="沙盒已停止。">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>Sandbox stopped.</translation>
    </message>
    <message id="没有 API Key：未能连接系统凭据存储（%1），读不到窗口中保存的 Key">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>No API key: the system credential store could not be reached (%1), so the key saved in the window cannot be read</translation>
    </message>
    <message id="没有 API Key：未能连接系统凭据存储，读不到窗口中保存的 Key">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>No API key: the system credential store could not be reached, so the key saved in the window cannot be read</translation>
    </message>
    <message id="没有 API Key：请设置环境变量 ARK_API_KEY，或先在 Lumitrel 窗口中保存 Key">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>No API key: set the environment variable ARK_API_KEY, or save a key in the Lumitrel window first</translation>
    </message>
    <message id="没有 D-Bus 会话总线">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>no D-Bus session bus</translation>
    </message>
    <message id="没有写入权限">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>No write permission</translation>
    </message>
    <message id="没有可执行任务">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Nothing to run</translation>
    </message>
    <message id="没有可用的图片">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>No usable image</translation>
    </message>
    <message id="没有可用的系统凭据存储">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>No system credential store is available</translation>
    </message>
    <message id="没有可用的草稿，成片未开始：“重试失败项”会重做草稿">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>No usable draft, so the final was not begun: Retry failed makes the draft again</translation>
    </message>
    <message id="没有提示词：提示词仍是内置的示例“%1”，未发送；请写下要生成的内容">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>No prompt: the prompt is still the built-in example “%1”; nothing was sent. Write what you want made</translation>
    </message>
    <message id="没有提示词：标准输入为空">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>No prompt: standard input is empty</translation>
    </message>
    <message id="没有运行中的故事">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>No story is running</translation>
    </message>
    <message id="没有需要找回的视频任务">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>No video tasks to recover</translation>
    </message>
    <message id="测试连通">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Test connection</translation>
    </message>
    <message id="测试连通：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Test connection:</translation>
    </message>
    <message id="浏览输出目录中的全部结果：缩略图、提示词、种子，重试与再生成">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Browse every result in the output folder: thumbnails, prompts, seeds, retry and make again</translation>
    </message>
    <message id="添加水印">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Add watermark</translation>
    </message>
    <message id="添加水印（全局）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Add watermark (all modes)</translation>
    </message>
    <message id="清空日志">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Clear log</translation>
    </message>
    <message id="清空预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>Clear preview</translation>
    </message>
    <message id="清除">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Clear</translation>
    </message>
    <message id="清除任务表，改用本页的列表">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Clear the task table and use this page's lists</translation>
    </message>
    <message id="源图">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Source</translation>
    </message>
    <message id="源图 HEAD 检查失败：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Source image HEAD check failed: </translation>
    </message>
    <message id="源图 HEAD：HTTP %1">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Source image HEAD: HTTP %1</translation>
    </message>
    <message id="源图无法显示">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>The source image cannot be shown</translation>
    </message>
    <message id="源图：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Source:</translation>
    </message>
    <message id="然后按“开始生成”（Ctrl+Enter）">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>then press Start (Ctrl+Enter)</translation>
    </message>
    <message id="状态">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>State</translation>
    </message>
    <message id="状态：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>State:</translation>
    </message>
    <message id="生成中">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>generating</translation>
    </message>
    <message id="生成关键帧（%1）：%2">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Making the keyframe (%1): %2</translation>
    </message>
    <message id="生成方式">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Generation</translation>
    </message>
    <message id="生成方式：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Generation:</translation>
    </message>
    <message id="生成音频">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Generate audio</translation>
    </message>
    <message id="用 CSV 表格逐行指定本页的任务：提示词、图片（多张用分号或换行分隔）、角色、尺寸、比例、分辨率、时长、种子、数量、音频、文件名。&#10;选用后，本页的提示词和图片列表不再使用。把 CSV 文件拖到本页也可以。">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>A CSV table gives this page's tasks row by row: prompt, images (several separated by semicolons or newlines), roles, size, ratio, resolution, duration, seed, count, audio, file name.
Once chosen, this page's prompts and image list are not used. Dropping a CSV file on the page works too.</translation>
    </message>
    <message id="用户停止">
        <location filename="src/engine/run/rate_gate.h"/>
        <source></source>
        <translation>Stopped by the user</translation>
    </message>
    <message id="用户停止，排队中的视频任务已取消">
        <location filename="src/engine/run/attempt_runner.h"/>
        <source></source>
        <translation>Stopped by the user; the queued video task was cancelled</translation>
    </message>
    <message id="用法：lumitrel [选项]&#10;Lumitrel 的窗口：批量图片编辑、图片生成与视频生成。&#10;命令行批量运行请用 lumitrel-batch（lumitrel-batch --help）。&#10;&#10;  -h, --help      显示本帮助&#10;  -V, --version   显示版本&#10;  --lang 语言     界面语言：zh、en 或 auto（跟随系统；默认取设置中的“界面语言”）&#10;&#10;也接受 Qt 的窗口选项（如 -platform、-style）。&#10;">
        <location filename="src/app/main.cpp"/>
        <source></source>
        <translation>Usage: lumitrel [options]
The Lumitrel window: batches of image edits, image generations and video generations.
For batches on the command line use lumitrel-batch (lumitrel-batch --help).

  -h, --help      show this help
  -V, --version   show the version
  --lang LANG     language: zh, en or auto (the desktop's; by default the Language setting)

Qt's window options (such as -platform, -style) are taken too.
</translation>
    </message>
    <message id="用法：lumitrel-batch [选项]">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>Usage: lumitrel-batch [options]</translation>
    </message>
    <message id="用相同设置再生成">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Again with the same settings</translation>
    </message>
    <message id="用量">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Usage</translation>
    </message>
    <message id="由 %1 个草稿生成成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>Finals from %1 drafts</translation>
    </message>
    <message id="由服务优化提示词（优化后的提示词记入日志、CSV 与元数据）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Let the service optimise the prompt (the optimised prompt goes into the log, the CSV and the metadata)</translation>
    </message>
    <message id="由服务改写提示词；改写后的提示词记入日志、CSV 与元数据">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>The service rewrites the prompt; the rewritten prompt goes into the log, the CSV and the metadata</translation>
    </message>
    <message id="由输出目录中 7 天内的草稿生成成片（分辨率取 --resolution）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Make finals from the output folder's drafts of the last 7 days (resolution from --resolution)</translation>
    </message>
    <message id="由输出目录中 7 天内的草稿生成成片（分辨率取当前设置）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Make finals from the output folder's drafts of the last 7 days (resolution from the current settings)</translation>
    </message>
    <message id="界面、日志与输出文件的语言；重新启动 Lumitrel 后生效">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Language of the window, the log and the output files; takes effect when Lumitrel starts again</translation>
    </message>
    <message id="界面与输出的语言：zh、en 或 auto（跟随系统）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Language of the window and the output: zh, en or auto (the desktop's)</translation>
    </message>
    <message id="界面语言">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Language</translation>
    </message>
    <message id="界面语言：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Language:</translation>
    </message>
    <message id="留空为默认（如 edit_001_01_种子）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Empty for the default (e.g. edit_001_01_seed)</translation>
    </message>
    <message id="磁盘为只读">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>The disk is read-only</translation>
    </message>
    <message id="磁盘空间不足">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>The disk is full</translation>
    </message>
    <message id="磁盘读写错误">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>Disk read or write error</translation>
    </message>
    <message id="示例：">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>Examples:</translation>
    </message>
    <message id="离线任务的时限（1 到 72 小时，默认 48）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Time limit of offline tasks (1 to 72 hours, default 48)</translation>
    </message>
    <message id="离线任务的时限（execution_expires_after），1–72 小时">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Time limit of offline tasks (execution_expires_after), 1–72 hours</translation>
    </message>
    <message id="离线时限（小时）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Offline time limit (hours)</translation>
    </message>
    <message id="离线生成">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Offline</translation>
    </message>
    <message id="离线生成（约半价，可能需数小时）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Offline generation (about half price; may take hours)</translation>
    </message>
    <message id="种子">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>Seed</translation>
    </message>
    <message id="种子 %1">
        <location filename="src/ui/tile_delegate.cpp"/>
        <source></source>
        <translation>Seed %1</translation>
    </message>
    <message id="种子：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Seed:</translation>
    </message>
    <message id="秒 / ">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>s / </translation>
    </message>
    <message id="移到回收站">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Move to trash</translation>
    </message>
    <message id="窗口不在前台时，运行结束后发送桌面通知（成功与失败数）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>When the window is not in front, send a desktop notification when a run ends (succeeded and failed counts)</translation>
    </message>
    <message id="立即放弃：中止进行中的传输，不留半成品文件">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>Abandoning now: transfers in progress are aborted, no partial files are left</translation>
    </message>
    <message id="站点">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>Site</translation>
    </message>
    <message id="站点切换">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>site switched</translation>
    </message>
    <message id="站点的模型列表中没有 %1（%2 可能已下线），请改用 %3">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>The site's model list has no %1 (%2 may have been retired); use %3 instead</translation>
    </message>
    <message id="站点预设">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Site preset</translation>
    </message>
    <message id="站点预设：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Site preset:</translation>
    </message>
    <message id="第 %1 列没有列名">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Column %1 has no name</translation>
    </message>
    <message id="第 %1 张保存失败：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Image %1 could not be saved: </translation>
    </message>
    <message id="第 %1 条没有结果，不能选用">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>Take %1 has no result and cannot be picked</translation>
    </message>
    <message id="第 %1 条：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Item %1: </translation>
    </message>
    <message id="第 %1 格（%2）：%3">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>Cell %1 (%2): %3</translation>
    </message>
    <message id="第 %1 行：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Line %1: </translation>
    </message>
    <message id="第 %1 项：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Attempt %1: </translation>
    </message>
    <message id="第 1 行：应为 {&quot;models&quot;: [ … ]}">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>Line 1: should be {"models": [ … ]}</translation>
    </message>
    <message id="第%1/%2次共得到 %3 张图">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Attempt %1/%2 gave %3 images</translation>
    </message>
    <message id="第%1/%2次完成：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Attempt %1/%2 done: </translation>
    </message>
    <message id="第%1/%2次提交视频任务...">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Attempt %1/%2: submitting the video task...</translation>
    </message>
    <message id="等待选用">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>Waiting for a pick</translation>
    </message>
    <message id="系统凭据存储出错">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>Credential store error</translation>
    </message>
    <message id="系统凭据存储拒绝了保存（可能已锁定）">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>The credential store refused to save (it may be locked)</translation>
    </message>
    <message id="系统凭据存储没有响应">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>The credential store does not answer</translation>
    </message>
    <message id="系统错误 %1：%2">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>System error %1: %2</translation>
    </message>
    <message id="约 %1（估算），高于费用上限 %2">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>about %1 (estimated), above the cost cap %2</translation>
    </message>
    <message id="组图">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Group</translation>
    </message>
    <message id="组图 %1 张中 %2 张未能保存：%3">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>%2 of the %1 group images could not be saved: %3</translation>
    </message>
    <message id="结束：成功 %1，失败 %2，共 %3">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>Ended: %1 succeeded, %2 failed, %3 in all</translation>
    </message>
    <message id="结束：成功 %1，失败 %2，已停止 %3，结果未知 %4，共 %5">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>Ended: %1 succeeded, %2 failed, %3 stopped, %4 with an unknown outcome, %5 in all</translation>
    </message>
    <message id="结果">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Results</translation>
    </message>
    <message id="结果文件名模板：{源文件名} {提示词前缀} {种子} {序号} {模型}（留空为默认）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Result file-name template: {源文件名} {提示词前缀} {种子} {序号} {模型} (empty for the default)</translation>
    </message>
    <message id="结果文件名，可用 {源文件名} {提示词前缀} {种子} {序号} {模型}；&#10;不含 {序号} 时自动加在末尾，任务表的“名称”列优先。例：{源文件名}_{序号}">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Result file names may use {源文件名} (source name), {提示词前缀} (prompt start), {种子} (seed), {序号} (number), {模型} (model);
without {序号} it is added at the end; the task table's name column comes first. E.g. {源文件名}_{序号}</translation>
    </message>
    <message id="结果未知">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>Result unknown</translation>
    </message>
    <message id="结果的图片格式（Seedream 5.0 lite 及更新的模型）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Image format of the results (Seedream 5.0 lite and newer)</translation>
    </message>
    <message id="结果表未能更新：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>The results table could not be updated: </translation>
    </message>
    <message id="结果链接已失效，可再次重试以重新生成：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>The result link has expired; retry again to make it anew: </translation>
    </message>
    <message id="结果链接返回的不是图片/视频">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The result link did not return an image or video</translation>
    </message>
    <message id="结果页未能更新：">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>The results page could not be updated: </translation>
    </message>
    <message id="继续">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Resume</translation>
    </message>
    <message id="缓存">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>cached</translation>
    </message>
    <message id="编辑">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Edit</translation>
    </message>
    <message id="编辑源视频">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Edit the source video</translation>
    </message>
    <message id="缺少图片">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>No image</translation>
    </message>
    <message id="缺少提示词">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>No prompt</translation>
    </message>
    <message id="网络等待超时">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Network wait timed out</translation>
    </message>
    <message id="网络等待超时：%1 秒内未完成">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>Network wait timed out: not finished within %1 s</translation>
    </message>
    <message id="网络等待超时：%1 秒内没有收到数据">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>Network wait timed out: no data within %1 s</translation>
    </message>
    <message id="网络错误">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>Network error</translation>
    </message>
    <message id="联网搜索">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Web search</translation>
    </message>
    <message id="自动">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Auto</translation>
    </message>
    <message id="自动打开预览">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Open the preview automatically</translation>
    </message>
    <message id="自定义">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>Custom</translation>
    </message>
    <message id="自定义（不覆盖）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>Custom (not replaced)</translation>
    </message>
    <message id="范围：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Scope:</translation>
    </message>
    <message id="草稿">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Draft</translation>
    </message>
    <message id="草稿完成（成片可在 7 天内由草稿生成）：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Draft done (its final can be made within 7 days): </translation>
    </message>
    <message id="草稿已完成：在任务表的“选用”列写明每个镜头用哪一条，再运行同一表做成片（已做的草稿不再付费）">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>Drafts done: write in the task table's pick column which take each shot uses, then run the same table for the finals (drafts made are not paid again)</translation>
    </message>
    <message id="草稿应为“是”或“否”：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Draft should be “yes” or “no” (是/否): </translation>
    </message>
    <message id="草稿成片">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Finals from drafts</translation>
    </message>
    <message id="草稿的成片不能再做草稿">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>A draft's final cannot be a draft again</translation>
    </message>
    <message id="蒙版 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Mask URL</translation>
    </message>
    <message id="蒙版 URL（可选）：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Mask URL (optional):</translation>
    </message>
    <message id="行">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>row</translation>
    </message>
    <message id="行=%1">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>row=%1</translation>
    </message>
    <message id="要重试的 %1 项生成音频。若服务只拒绝了生成的音频（OutputAudioSensitiveContentDetected），关闭生成音频后重试可以成功。&#10;&#10;关闭生成音频后重试？">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>%1 of the attempts to retry generate audio. Where the service refused only the generated audio (OutputAudioSensitiveContentDetected), a retry with audio off can succeed.

Retry with audio off?</translation>
    </message>
    <message id="视频 %1 tokens">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>video %1 tokens</translation>
    </message>
    <message id="视频tokens">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Video tokens</translation>
    </message>
    <message id="视频任务优先级（Seedance 2.0、2.0 fast）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Video task priority (Seedance 2.0, 2.0 fast)</translation>
    </message>
    <message id="视频任务失败（%1）：%2">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Video task failed (%1): %2</translation>
    </message>
    <message id="视频任务失败：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Video task failed: </translation>
    </message>
    <message id="视频任务失败：%1">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Video task failed: %1</translation>
    </message>
    <message id="视频任务已不存在（已过期或已删除）：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>The video task no longer exists (expired or deleted): </translation>
    </message>
    <message id="视频任务已超过 24 小时，结果已无法取回：task_id=%1（%2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>The video task is older than 24 hours and its result can no longer be fetched: task_id=%1 (%2)</translation>
    </message>
    <message id="视频任务超时">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Video task timed out</translation>
    </message>
    <message id="视频任务超时（&gt;%1s）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Video task timed out (&gt;%1s)</translation>
    </message>
    <message id="视频先用“推荐质量”；想试新能力再去高级区碰实验方案。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>For videos start with “recommended quality”; try the experimental plans in the advanced area for new abilities.</translation>
    </message>
    <message id="视频分辨率，例如 720p">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Video resolution, e.g. 720p</translation>
    </message>
    <message id="视频完成：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>Video done: </translation>
    </message>
    <message id="视频已生成（未抽取首帧）&#10;%1&#10;&#10;提示：若放置 ffmpeg 到程序目录，可自动抽取首帧。">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>Video made (no first frame taken)
%1

Tip: with ffmpeg in the program's folder, the first frame is taken automatically.</translation>
    </message>
    <message id="视频带同步音频（约两倍费用）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Video with synchronised audio (about twice the cost)</translation>
    </message>
    <message id="视频时长（秒）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Video duration (seconds)</translation>
    </message>
    <message id="视频模型需写明时长范围，如 [4, 15]">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>A video model needs its duration range, e.g. [4, 15]</translation>
    </message>
    <message id="视频比例，例如 16:9">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Video ratio, e.g. 16:9</translation>
    </message>
    <message id="视频生成">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>Video generation</translation>
    </message>
    <message id="视频生成用“比例”和“分辨率”，不用“尺寸”">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Video generation takes ratio and resolution, not size</translation>
    </message>
    <message id="视频生成（2.0 mini）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (2.0 mini)</translation>
    </message>
    <message id="视频生成（2.0 快速）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (2.0 fast)</translation>
    </message>
    <message id="视频生成（2.5 flash）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (2.5 flash)</translation>
    </message>
    <message id="视频生成（2.5 长片）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (2.5 long)</translation>
    </message>
    <message id="视频生成（Seedance）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Video generation (Seedance)</translation>
    </message>
    <message id="视频生成（图生视频）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (from an image)</translation>
    </message>
    <message id="视频生成（实验 2.0）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (experimental 2.0)</translation>
    </message>
    <message id="视频生成（快速）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (fast)</translation>
    </message>
    <message id="视频生成（推荐质量）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (recommended quality)</translation>
    </message>
    <message id="视频生成（文生轻量）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (light, from text)</translation>
    </message>
    <message id="视频生成（稳定备选）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>Video generation (stable)</translation>
    </message>
    <message id="视频离线生成（service_tier=flex，约半价，可能需数小时）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Offline video generation (service_tier=flex, about half price, may take hours)</translation>
    </message>
    <message id="角色 %1 个，图片 %2 个，应一一对应">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>%1 roles and %2 images: they should pair one to one</translation>
    </message>
    <message id="设置文件不是普通文件，已按默认设置启动，也不会写入它：%1">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>The settings file is not a regular file: started with the default settings, and it will not be written: %1</translation>
    </message>
    <message id="设置文件中的模式无法识别：%1，请用 --mode 指定">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>The settings file's mode is not recognised: %1; give it with --mode</translation>
    </message>
    <message id="设置文件无法读取，已按默认设置启动（下次运行将覆盖它）：%1">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>The settings file cannot be read; started on the defaults (the next run writes over it): %1</translation>
    </message>
    <message id="设置文件无法读取，已按默认设置启动；原文件已另存为 %1">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>The settings file cannot be read; started on the defaults; the old file is kept as %1</translation>
    </message>
    <message id="设置：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>Settings: </translation>
    </message>
    <message id="详情">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Details</translation>
    </message>
    <message id="详情面板">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Details pane</translation>
    </message>
    <message id="说明：数值越低越保留原图，越高改动越大；URL 支持直接粘贴多个或选择 TXT。">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Note: lower values keep more of the original, higher ones change more; paste several URLs or choose a TXT.</translation>
    </message>
    <message id="说明：默认用中国站就够了；国际站、自定义地址、连通检查都放这里，平时可以不动。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Note: the China site is enough by default; the international site, a custom address and the connection test are here and can usually be left alone.</translation>
    </message>
    <message id="说明：默认用常规参数就够了；只有遇到字段报错或特殊需求时，再填写“高级 JSON”。Seedance 2.0 作为实验入口保留，失败时建议切回推荐质量。">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Note: the usual parameters are enough by default; fill in Advanced JSON only for a field error or a special need. Seedance 2.0 is kept as an experimental plan; if it fails, switch back to recommended quality.</translation>
    </message>
    <message id="请先输入 API Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Enter the API key first</translation>
    </message>
    <message id="请先输入或保存有效 API Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Enter or save a valid API key first</translation>
    </message>
    <message id="请先输入或保存有效 Ark API Key">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Enter or save a valid Ark API key first</translation>
    </message>
    <message id="请先选择一个结果">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>Select a result first</translation>
    </message>
    <message id="请提供至少一个图片 URL（或 URL-TXT）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Give at least one image URL (or URL TXT)</translation>
    </message>
    <message id="请提供至少一条提示词（文本框或 TXT）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Give at least one prompt (the text box or a TXT)</translation>
    </message>
    <message id="请提供至少一条视频提示词">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>Give at least one video prompt</translation>
    </message>
    <message id="请求不被接受，请检查尺寸、时长等设置与输入">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The request was not accepted; check the size, duration and other settings and the inputs</translation>
    </message>
    <message id="请求中">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>requesting</translation>
    </message>
    <message id="请求缺少参数">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>the request lacks a parameter</translation>
    </message>
    <message id="请求过于频繁（限流），可降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Requests too frequent (rate limit); lower Concurrency and press Retry failed</translation>
    </message>
    <message id="请求过大（图片或参考素材太大），请缩小后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>The request is too large (images or reference material too big); make them smaller and try again</translation>
    </message>
    <message id="读取中…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Reading…</translation>
    </message>
    <message id="负面提示">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Negative prompt</translation>
    </message>
    <message id="负面提示词过长（%1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>negative prompt too long (%1 characters, at most %2)</translation>
    </message>
    <message id="负面提示词：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Negative prompt:</translation>
    </message>
    <message id="负面提示（可选）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Negative prompt (optional):</translation>
    </message>
    <message id="负面提示：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Negative prompt:</translation>
    </message>
    <message id="费用上限">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Cost cap</translation>
    </message>
    <message id="费用上限应为不小于 0 的数字（留空表示不限）">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>The cost cap should be a number of at least 0 (empty for no cap)</translation>
    </message>
    <message id="费用上限（价格表的币种）：预计费用高于上限时不开始（退出码 2）；运行中已用费用达到上限后不再开始新的尝试">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Cost cap (in the price table's currency): no start when the estimate is above it (exit status 2); during a run, no new attempt once the cost used reaches it</translation>
    </message>
    <message id="费用上限：">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Cost cap:</translation>
    </message>
    <message id="费用上限：本次任务预计费用%1。未开始。">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>Cost cap: this run's estimated cost is %1. Not started.</translation>
    </message>
    <message id="费用对照：发送前预计约 %1，按服务计费的用量约 %2（均按价格表估算）">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>Cost check: about %1 expected before sending, about %2 by the usage the service billed (both at the price table's prices)</translation>
    </message>
    <message id="费用数值">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Cost</translation>
    </message>
    <message id="费用选项：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Cost options:</translation>
    </message>
    <message id="超出磁盘配额">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message id="超时">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>Timeout</translation>
    </message>
    <message id="超时（分）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Timeout (min)</translation>
    </message>
    <message id="跟随系统">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>The desktop's</translation>
    </message>
    <message id="路径是链接或链接层级过多">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>The path is a link or has too many levels of links</translation>
    </message>
    <message id="轮询/超时：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Polling/timeout:</translation>
    </message>
    <message id="轮询间隔（秒）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Polling interval (s)</translation>
    </message>
    <message id="输入参数">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Inputs</translation>
    </message>
    <message id="输入过长（共 %1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>inputs too long (%1 characters in all, at most %2)</translation>
    </message>
    <message id="输出格式">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Output format</translation>
    </message>
    <message id="输出格式 %1 不适用于 %2（可选 %3）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Output format %1 does not suit %2 (choices: %3)</translation>
    </message>
    <message id="输出格式 %1 无效（可选 png、jpeg）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>Output format %1 is invalid (png or jpeg)</translation>
    </message>
    <message id="输出目录">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Output folder</translation>
    </message>
    <message id="输出目录中没有待做成片的草稿（7 天内）">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>The output folder has no drafts waiting for finals (within 7 days)</translation>
    </message>
    <message id="输出目录：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Output folder:</translation>
    </message>
    <message id="输出：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Output:</translation>
    </message>
    <message id="运行中">
        <location filename="src/engine/run/run_state.h"/>
        <source></source>
        <translation>Running</translation>
    </message>
    <message id="运行记录中的模式无法识别：">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>The journal's mode is not recognised: </translation>
    </message>
    <message id="运行记录的一行过长（%1 MB），未写入">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>A line of the run journal is too long (%1 MB) and was not written</translation>
    </message>
    <message id="运行：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Run:</translation>
    </message>
    <message id="进度">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>Progress</translation>
    </message>
    <message id="进行中 %1 项：">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>%1 in progress: </translation>
    </message>
    <message id="连接中断">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Connection broken</translation>
    </message>
    <message id="连接超时">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>Connection timed out</translation>
    </message>
    <message id="连通测试失败：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>The connection test failed: </translation>
    </message>
    <message id="连通测试返回 HTTP %1（接口不同站点可能未开放 /models，这里仅做连通性参考）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>The connection test returned HTTP %1 (some sites do not offer /models; this only shows the connection)</translation>
    </message>
    <message id="追加模板">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Append template</translation>
    </message>
    <message id="退出码：">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>Exit status: </translation>
    </message>
    <message id="适合窗口">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Fit the window</translation>
    </message>
    <message id="选择 TXT">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Choose TXT</translation>
    </message>
    <message id="选择一个结果查看详情">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Select a result to see its details</translation>
    </message>
    <message id="选择一张或多张本地图片（JPEG、PNG、WebP…）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Choose one or more local images (JPEG, PNG, WebP…)</translation>
    </message>
    <message id="选择任务表">
        <location filename="src/ui/dialogs.cpp"/>
        <source></source>
        <translation>Choose a task table</translation>
    </message>
    <message id="选择图片">
        <location filename="src/ui/dialogs.cpp"/>
        <source></source>
        <translation>Choose images</translation>
    </message>
    <message id="选择图片…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Choose images…</translation>
    </message>
    <message id="选择文件">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Choose a file</translation>
    </message>
    <message id="选择文件夹…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Choose a folder…</translation>
    </message>
    <message id="选择模式">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Choose the mode</translation>
    </message>
    <message id="选择目录">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Choose a folder</translation>
    </message>
    <message id="选用此条">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Use this take</translation>
    </message>
    <message id="选用第 %1 条，但此镜头只有 %2 条">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Take %1 is picked, but this shot has only %2</translation>
    </message>
    <message id="选项 %1 不带取值">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Option %1 takes no value</translation>
    </message>
    <message id="选项 %1 缺少取值">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>Option %1 needs a value</translation>
    </message>
    <message id="选项：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>Options:</translation>
    </message>
    <message id="透明背景">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Transparent background</translation>
    </message>
    <message id="透明背景需要输出格式 png">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>A transparent background needs output format png</translation>
    </message>
    <message id="透明背景（Seedream 5.5，须配合 --output-format png）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Transparent background (Seedream 5.5, with --output-format png)</translation>
    </message>
    <message id="逐行对应">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>In step</translation>
    </message>
    <message id="逐行对应的变量个数不一致：%1 %2 个，%3 %4 个">
        <location filename="src/engine/inputs/prompt_template.cpp"/>
        <source></source>
        <translation>Variables in step differ in number: %1 has %2, %3 has %4</translation>
    </message>
    <message id="通用（推荐）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>General (recommended)</translation>
    </message>
    <message id="遇到限流（%1），%2 秒后重试">
        <location filename="src/engine/run/rate_gate.h"/>
        <source></source>
        <translation>Rate limited (%1); retrying in %2 s</translation>
    </message>
    <message id="都已就绪：按“开始生成”（Ctrl+Enter）">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>All set: press Start (Ctrl+Enter)</translation>
    </message>
    <message id="重定向到另一个来源，未跟随（HTTP %1 → %2）：API 请求与 Key 只发往所设站点">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>Redirect to another origin not followed (HTTP %1 → %2): API requests and the key go only to the site set</translation>
    </message>
    <message id="重定向次数过多">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>Too many redirects</translation>
    </message>
    <message id="重绘强度(0~1)">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Strength (0~1)</translation>
    </message>
    <message id="重绘强度(0~1)：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Strength (0~1):</translation>
    </message>
    <message id="重试失败项">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>Retry failed</translation>
    </message>
    <message id="重试所选">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Retry selected</translation>
    </message>
    <message id="重试时不生成音频（%1 项）">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>Retrying without audio (%1 attempts)</translation>
    </message>
    <message id="重跑输出目录上次运行中未成功的尝试（同窗口的“重试失败项”）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>Run again the attempts of the output folder's last run that did not succeed (the window's Retry failed)</translation>
    </message>
    <message id="错误">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Error</translation>
    </message>
    <message id="错误：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>Error:</translation>
    </message>
    <message id="镜头 ">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>shot </translation>
    </message>
    <message id="镜头 %1">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>Shot %1</translation>
    </message>
    <message id="镜头 %1 · 第 %2 条">
        <location filename="src/ui/results_model.cpp"/>
        <source></source>
        <translation>Shot %1 · take %2</translation>
    </message>
    <message id="镜头 %1 已选定第 %2 条">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>Shot %1: take %2 picked</translation>
    </message>
    <message id="镜头、条数、选用、上一镜尾帧与关键帧需要“故事”列写明故事名">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Shot, takes, pick, the previous shot's last frame and keyframes need the story column to name the story</translation>
    </message>
    <message id="镜头文件不存在：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>The shot's file does not exist: </translation>
    </message>
    <message id="镜头文件名含控制字符：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>The shot's file name holds control characters: </translation>
    </message>
    <message id="需 %1–%2 像素">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>needs %1–%2 pixels</translation>
    </message>
    <message id="需 %1–%2 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>needs %1–%2 s</translation>
    </message>
    <message id="音频应为“是”或“否”：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Audio should be “yes” or “no” (是/否): </translation>
    </message>
    <message id="预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>Preview</translation>
    </message>
    <message id="预览失败：">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>Preview failed: </translation>
    </message>
    <message id="预览窗口">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>Preview window</translation>
    </message>
    <message id="预计 %1 个视频，约 %2 tokens">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>About %1 videos, about %2 tokens</translation>
    </message>
    <message id="预计 %1 张图">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>About %1 images</translation>
    </message>
    <message id="预计费用币种">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Expected cost currency</translation>
    </message>
    <message id="预计费用数值">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>Expected cost amount</translation>
    </message>
    <message id="颜色=红,蓝,绿；背景=@背景.txt（提示词里写 {颜色}）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>color=red,blue,green; background=@backgrounds.txt (write {color} in the prompt)</translation>
    </message>
    <message id="额度恢复时间已到，运行继续">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>The quota is back: the run goes on</translation>
    </message>
    <message id="首帧只能有一张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>Only one first frame</translation>
    </message>
    <message id="首帧图 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>First-frame image URL</translation>
    </message>
    <message id="首帧图 URL / TXT：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>First-frame image URL / TXT:</translation>
    </message>
    <message id="首帧图不能与参考视频、参考音频同用">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>A first-frame image cannot be used with reference videos or audio</translation>
    </message>
    <message id="首帧视频">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>a first-frame clip</translation>
    </message>
    <message id="高级 JSON">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Advanced JSON</translation>
    </message>
    <message id="高级 JSON 不完整：缺少结尾的引号、} 或 ]">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>The advanced JSON is incomplete: a closing quote, } or ] is missing</translation>
    </message>
    <message id="高级 JSON 必须是对象（{...}）">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>The advanced JSON must be an object ({...})</translation>
    </message>
    <message id="高级 JSON 第 %1 行第 %2 列有误：请检查引号、逗号与括号（键名需用双引号，最后一项后不能有逗号）">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>The advanced JSON has a fault at line %1, column %2: check the quotes, commas and brackets (keys need double quotes; no comma after the last item)</translation>
    </message>
    <message id="高级 JSON 解析失败：不是有效的 JSON">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>The advanced JSON cannot be read: not valid JSON</translation>
    </message>
    <message id="高级 JSON 解析失败：嵌套层数超过 %1">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>The advanced JSON cannot be read: nested deeper than %1</translation>
    </message>
    <message id="高级 JSON（高级可选）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Advanced JSON (optional):</translation>
    </message>
    <message id="高级设置">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Advanced settings</translation>
    </message>
    <message id="高级设置（低频）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Advanced settings (rarely needed)</translation>
    </message>
    <message id="默认提示词">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>Default prompt</translation>
    </message>
    <message id="默认提示词：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>Default prompt:</translation>
    </message>
    <message id="默认格式">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Default format</translation>
    </message>
    <message id="默认走中国站；只有跨区或特殊 Key 才需要切国际站。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>The China site is the default; only cross-region or special keys need the international site.</translation>
    </message>
    <message id="（%1 个链接或非普通文件未打包）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation> (%1 links or non-regular files left out)</translation>
    </message>
    <message id="（%1）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation> (%1)</translation>
    </message>
    <message id="（--help 查看全部选项）&#10;">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation> (--help lists every option)
</translation>
    </message>
    <message id="（价格表中没有 %1 的价格）">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation> (the price table has no price for %1)</translation>
    </message>
    <message id="（内嵌图片）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>(embedded image)</translation>
    </message>
    <message id="（应答原文见 %1）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation> (the answer's original text is in %1)</translation>
    </message>
    <message id="（应答：%1）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation> (answer: %1)</translation>
    </message>
    <message id="（提示词里写 {名字} 使用）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation> (write {name} in a prompt to use it)</translation>
    </message>
    <message id="（无）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>(none)</translation>
    </message>
    <message id="（更早的日志已不在此显示）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>(earlier log lines are no longer shown here)</translation>
    </message>
    <message id="（更早的日志见 %1）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>(earlier log lines are in %1)</translation>
    </message>
    <message id="（服务说明：%1）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation> (the service says: %1)</translation>
    </message>
    <message id="（离线生成）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation> (offline)</translation>
    </message>
    <message id="（空）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>(empty)</translation>
    </message>
    <message id="（组合数见估算）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>(see the estimate for the number of combinations)</translation>
    </message>
    <message id="（链接）">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>(link)</translation>
    </message>
    <message id="，">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>, </translation>
    </message>
    <message id="，可点“重试失败项”重做">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>; press Retry failed to make it again</translation>
    </message>
    <message id="，已停止 %1">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>, %1 stopped</translation>
    </message>
    <message id="，已重新编码">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>, re-encoded</translation>
    </message>
    <message id="，建议改用 %1">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>; %1 is suggested instead</translation>
    </message>
    <message id="，无损拼接">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>, joined without re-encoding</translation>
    </message>
    <message id="，约 %1（估算）">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>, about %1 (estimated)</translation>
    </message>
    <message id="，高于费用上限">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>, above the cost cap</translation>
    </message>
    <message id="：">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>: </translation>
    </message>
    <message id="：其中 %1 项可点“重试失败项”重做，%2 项需先按原因修改输入或设置">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>: %1 of them can be made again with Retry failed, %2 need their inputs or settings changed for the reasons given</translation>
    </message>
    <message id="：本地 %1 张，链接 %2 个">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>: %1 local, %2 links</translation>
    </message>
    <message id="：重试不能解决，请按上面各行的原因修改输入或设置后再运行">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>: a retry cannot mend them; change the inputs or settings for the reasons on the lines above and run again</translation>
    </message>
    <message id="；">
        <location filename="src/engine/records/journal_reader.cpp"/>
        <source></source>
        <translation>; </translation>
    </message>
    <message id="；价格表中没有 %1 的价格，其用量未计入费用">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>; the price table has no price for %1, so its usage is not in the cost</translation>
    </message>
    <message id="；估算费用约 %1（估算）">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>; estimated cost about %1 (estimated)</translation>
    </message>
    <message id="；已停止 %1 项">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>; %1 stopped</translation>
    </message>
    <message id="；请设置环境变量 ARK_API_KEY">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>; set the environment variable ARK_API_KEY</translation>
    </message>
</context>
</TS>
