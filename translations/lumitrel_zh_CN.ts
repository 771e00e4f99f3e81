<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name></name>
    <message id="&#10;&#10;仍然开始？达到上限后不再开始新的尝试。">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>

仍然开始？达到上限后不再开始新的尝试。</translation>
    </message>
    <message id="&#10;……另有 %1 ">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>
……另有 %1 </translation>
    </message>
    <message id="&#10;本次仍可使用输入框中的 Key，关闭程序后需重新输入。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>
本次仍可使用输入框中的 Key，关闭程序后需重新输入。</translation>
    </message>
    <message id=" · %1 个/分">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation> · %1 个/分</translation>
    </message>
    <message id=" · 剩余约 ">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · 剩余约 </translation>
    </message>
    <message id=" · 另 %1 项">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · 另 %1 项</translation>
    </message>
    <message id=" · 失败 %1">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · 失败 %1</translation>
    </message>
    <message id=" · 已暂停">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · 已暂停</translation>
    </message>
    <message id=" · 限流等待中（%1）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation> · 限流等待中（%1）</translation>
    </message>
    <message id=" 失败 %1">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation> 失败 %1</translation>
    </message>
    <message id=" 无法启动">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation> 无法启动</translation>
    </message>
    <message id=" 的 ">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation> 的 </translation>
    </message>
    <message id=" 秒">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation> 秒</translation>
    </message>
    <message id="# Lumitrel 价格表：估算费用用，不是账单。价格变动时请在此修改，保存后下次运行生效。&#10;# 每行：站点 模型 单位 单价 币种&#10;#   站点：cn（中国站）、intl（国际站）或 *（任一站点）&#10;#   模型：模型名的开头，不含 doubao- 和日期，如 seedream-4-5&#10;#   单位：image（每张图）；image@1K 等（该尺寸每张图）；reference_image（每张参考图）；&#10;#         video、video_audio（有声）、video_flex（离线）、video_audio_flex：每百万视频 tokens&#10;#         video@1080p 等（该分辨率）；video_input、video_input@1080p（含参考视频）：每百万视频 tokens&#10;# 此处未列出的模型按模型表（models.json）中的价格估算。&#10;">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation># Lumitrel 价格表：估算费用用，不是账单。价格变动时请在此修改，保存后下次运行生效。
# 每行：站点 模型 单位 单价 币种
#   站点：cn（中国站）、intl（国际站）或 *（任一站点）
#   模型：模型名的开头，不含 doubao- 和日期，如 seedream-4-5
#   单位：image（每张图）；image@1K 等（该尺寸每张图）；reference_image（每张参考图）；
#         video、video_audio（有声）、video_flex（离线）、video_audio_flex：每百万视频 tokens
#         video@1080p 等（该分辨率）；video_input、video_input@1080p（含参考视频）：每百万视频 tokens
# 此处未列出的模型按模型表（models.json）中的价格估算。
</translation>
    </message>
    <message id="%1 %2 不是 %3–%4 的整数">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>%1 %2 不是 %3–%4 的整数</translation>
    </message>
    <message id="%1 %2 不适用于 %3（%4）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 %2 不适用于 %3（%4）</translation>
    </message>
    <message id="%1 %2 不适用于 %3，已改为 %4">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 %2 不适用于 %3，已改为 %4</translation>
    </message>
    <message id="%1 %2 个">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>%1 %2 个</translation>
    </message>
    <message id="%1 → 每条提示词 %2 种">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>%1 → 每条提示词 %2 种</translation>
    </message>
    <message id="%1 不能为空">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>%1 不能为空</translation>
    </message>
    <message id="%1 个任务属于另一个站点（%2），请切换到该站点后再找回">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>%1 个任务属于另一个站点（%2），请切换到该站点后再找回</translation>
    </message>
    <message id="%1 个草稿属于另一个站点，请切换到该站点后再做成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>%1 个草稿属于另一个站点，请切换到该站点后再做成片</translation>
    </message>
    <message id="%1 个草稿已超过 7 天，服务不再由它生成成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>%1 个草稿已超过 7 天，服务不再由它生成成片</translation>
    </message>
    <message id="%1 个草稿记录的完成时间晚于现在，无法确认仍在 7 天内，不由它生成成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>%1 个草稿记录的完成时间晚于现在，无法确认仍在 7 天内，不由它生成成片</translation>
    </message>
    <message id="%1 个视频创建结果未知：先在服务的任务列表中查找，找到则取回">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>%1 个视频创建结果未知：先在服务的任务列表中查找，找到则取回</translation>
    </message>
    <message id="%1 分 %2 秒">
        <location filename="src/engine/form/run_limits.cpp"/>
        <source></source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message id="%1 取自列表文件">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>%1 取自列表文件</translation>
    </message>
    <message id="%1 小时 %2 分">
        <location filename="src/engine/form/run_limits.cpp"/>
        <source></source>
        <translation>%1 小时 %2 分</translation>
    </message>
    <message id="%1 已于 %2 下线">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 已于 %2 下线</translation>
    </message>
    <message id="%1 已于 %2 下线，请改用 %3">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 已于 %2 下线，请改用 %3</translation>
    </message>
    <message id="%1 张图" numerus="yes">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 张图</numerusform>
        </translation>
    </message>
    <message id="%1 必须是 %2 到 %3 之间的整数，而不是：%4">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>%1 必须是 %2 到 %3 之间的整数，而不是：%4</translation>
    </message>
    <message id="%1 必须是不小于 0 的数字，而不是：%2">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>%1 必须是不小于 0 的数字，而不是：%2</translation>
    </message>
    <message id="%1 条" numerus="yes">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 条</numerusform>
        </translation>
    </message>
    <message id="%1 次" numerus="yes">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 次</numerusform>
        </translation>
    </message>
    <message id="%1 的%2需比例 adaptive：比例 %3 已改为 adaptive">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 的%2需比例 adaptive：比例 %3 已改为 adaptive</translation>
    </message>
    <message id="%1 的编辑保留源视频的时长：时长 %2 已改为 -1">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1 的编辑保留源视频的时长：时长 %2 已改为 -1</translation>
    </message>
    <message id="%1 秒">
        <location filename="src/engine/form/run_limits.cpp"/>
        <source></source>
        <translation>%1 秒</translation>
    </message>
    <message id="%1 行" numerus="yes">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>
            <numerusform>%1 行</numerusform>
        </translation>
    </message>
    <message id="%1 项的输入过长，未发送任何请求：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>%1 项的输入过长，未发送任何请求：</translation>
    </message>
    <message id="%1%2 张参考图">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>%1%2 张参考图</translation>
    </message>
    <message id="%1是此镜头的首帧，角色应写“首帧”">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>%1是此镜头的首帧，角色应写“首帧”</translation>
    </message>
    <message id="%1的源视频 %2 秒，需 %3–30 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>%1的源视频 %2 秒，需 %3–30 秒</translation>
    </message>
    <message id="%1联网搜索 %2 次">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>%1联网搜索 %2 次</translation>
    </message>
    <message id="%1（%2，%3×%4）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>%1（%2，%3×%4）</translation>
    </message>
    <message id="%1：运行暂停到那时，之后自动继续（这次请求未创建任务，届时重新发送）">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>%1：运行暂停到那时，之后自动继续（这次请求未创建任务，届时重新发送）</translation>
    </message>
    <message id="- %1：已匹配 %2/%3 个常用模型；优先可用：%4%5">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>- %1：已匹配 %2/%3 个常用模型；优先可用：%4%5</translation>
    </message>
    <message id="- %1：暂未匹配到常用模型（可能未开通权限，也可能该站点未开放 /models）">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>- %1：暂未匹配到常用模型（可能未开通权限，也可能该站点未开放 /models）</translation>
    </message>
    <message id="--lang 只接受 zh、en 或 auto：">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--lang 只接受 zh、en 或 auto：</translation>
    </message>
    <message id="--mode 只能是 图片编辑（edit）、图片生成（image）或 视频生成（video），而不是：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--mode 只能是 图片编辑（edit）、图片生成（image）或 视频生成（video），而不是：%1</translation>
    </message>
    <message id="--model 不能为空">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--model 不能为空</translation>
    </message>
    <message id="--prompts 不是普通文件：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--prompts 不是普通文件：%1</translation>
    </message>
    <message id="--prompts 文件不存在：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--prompts 文件不存在：%1</translation>
    </message>
    <message id="--recover、--retry-failed 与 --finish-drafts 只能选一个">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--recover、--retry-failed 与 --finish-drafts 只能选一个</translation>
    </message>
    <message id="--settings 无法读取设置文件（不存在、不是普通文件或不是 JSON 对象）：">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>--settings 无法读取设置文件（不存在、不是普通文件或不是 JSON 对象）：</translation>
    </message>
    <message id="--site 只能是 cn、intl、plan 或以 http:// / https:// 开头的地址，而不是：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--site 只能是 cn、intl、plan 或以 http:// / https:// 开头的地址，而不是：%1</translation>
    </message>
    <message id="--table 不能与 --urls、--prompts、--prompt 同用：任务表的每行已含提示词与图片">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--table 不能与 --urls、--prompts、--prompt 同用：任务表的每行已含提示词与图片</translation>
    </message>
    <message id="--table 文件不存在或不是普通文件：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--table 文件不存在或不是普通文件：%1</translation>
    </message>
    <message id="--urls 只用于图片编辑和视频生成（图生视频）">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>--urls 只用于图片编辑和视频生成（图生视频）</translation>
    </message>
    <message id="/models 返回模型数（解析到）：%1">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>/models 返回模型数（解析到）：%1</translation>
    </message>
    <message id="0 全部成功；1 有失败的尝试；2 选项或输入有误；130 被 Ctrl+C 停止；143 被 SIGTERM 放弃。">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>0 全部成功；1 有失败的尝试；2 选项或输入有误；130 被 Ctrl+C 停止；143 被 SIGTERM 放弃。</translation>
    </message>
    <message id="5 小时额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>5 小时额度已用完</translation>
    </message>
    <message id="5 小时额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>5 小时额度已用完，约 %1 恢复</translation>
    </message>
    <message id="&lt;details class=&quot;small&quot;&gt;&lt;summary&gt;详情&lt;/summary&gt;&lt;pre&gt;%1&lt;/pre&gt;&lt;/details&gt;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;details class="small"&gt;&lt;summary&gt;详情&lt;/summary&gt;&lt;pre&gt;%1&lt;/pre&gt;&lt;/details&gt;</translation>
    </message>
    <message id="&lt;div class=&quot;small cost&quot;&gt;费用：预计 %1 · 按计费用量 %2&lt;/div&gt;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;div class="small cost"&gt;费用：预计 %1 · 按计费用量 %2&lt;/div&gt;</translation>
    </message>
    <message id="&lt;div class=&quot;small&quot;&gt;&lt;span class=&quot;state&quot;&gt;%1&lt;/span&gt; · 种子 %2&lt;/div&gt;">
        <location filename="src/engine/records/grid_page.cpp"/>
        <source></source>
        <translation>&lt;div class="small"&gt;&lt;span class="state"&gt;%1&lt;/span&gt; · 种子 %2&lt;/div&gt;</translation>
    </message>
    <message id="&lt;div class=&quot;small&quot;&gt;种子 %1 · %2&lt;/div&gt;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;div class="small"&gt;种子 %1 · %2&lt;/div&gt;</translation>
    </message>
    <message id="&lt;h1&gt;Lumitrel 对比&lt;/h1&gt;&#10;&lt;p class=&quot;meta&quot;&gt;运行 %1 · 模式 %2 · 开始 %3 · 结束 %4&lt;br&gt;%5 格 · 成功 %6，失败 %7&lt;/p&gt;&#10;">
        <location filename="src/engine/records/grid_page.cpp"/>
        <source></source>
        <translation>&lt;h1&gt;Lumitrel 对比&lt;/h1&gt;
&lt;p class="meta"&gt;运行 %1 · 模式 %2 · 开始 %3 · 结束 %4&lt;br&gt;%5 格 · 成功 %6，失败 %7&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;h1&gt;Lumitrel 结果&lt;/h1&gt;&#10;&lt;p class=&quot;meta&quot;&gt;运行 %1（%2）· 模式 %3 · 模型 %4&lt;br&gt;开始 %5 · 结束 %6&lt;/p&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;h1&gt;Lumitrel 结果&lt;/h1&gt;
&lt;p class="meta"&gt;运行 %1（%2）· 模式 %3 · 模型 %4&lt;br&gt;开始 %5 · 结束 %6&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;p class=&quot;meta counts&quot;&gt;成功 %1，失败 %2，共 %3&lt;/p&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;p class="meta counts"&gt;成功 %1，失败 %2，共 %3&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;p class=&quot;meta&quot;&gt;此页只列出最近的 %1 项，更早的 %2 项见 %3&lt;/p&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;p class="meta"&gt;此页只列出最近的 %1 项，更早的 %2 项见 %3&lt;/p&gt;
</translation>
    </message>
    <message id="&lt;section class=&quot;story&quot;&gt;&lt;h2&gt;故事：%1&lt;/h2&gt;&#10;">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>&lt;section class="story"&gt;&lt;h2&gt;故事：%1&lt;/h2&gt;
</translation>
    </message>
    <message id="API Key 无效或已过期，请重新保存 Key">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>API Key 无效或已过期，请重新保存 Key</translation>
    </message>
    <message id="Ark API Key：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Ark API Key：</translation>
    </message>
    <message id="Base URL 变更">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>Base URL 变更</translation>
    </message>
    <message id="Base URL：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Base URL：</translation>
    </message>
    <message id="Base64 图片内容为空">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Base64 图片内容为空</translation>
    </message>
    <message id="Base64 解码失败：填充不正确">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>Base64 解码失败：填充不正确</translation>
    </message>
    <message id="Ctrl+C 一次：不再开始新的尝试，进行中的在停止点结束后退出；两次（或 SIGTERM）：立即放弃，不留半成品文件。">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>Ctrl+C 一次：不再开始新的尝试，进行中的在停止点结束后退出；两次（或 SIGTERM）：立即放弃，不留半成品文件。</translation>
    </message>
    <message id="HTTP %1（%2）：%3">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>HTTP %1（%2）：%3</translation>
    </message>
    <message id="HTTP %1：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>HTTP %1：</translation>
    </message>
    <message id="HTTP %1：%2">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>HTTP %1：%2</translation>
    </message>
    <message id="Key 已保存到系统凭据（下次自动加载，界面不显示明文）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>Key 已保存到系统凭据（下次自动加载，界面不显示明文）</translation>
    </message>
    <message id="Key 状态">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>Key 状态</translation>
    </message>
    <message id="Lumitrel 对比 ">
        <location filename="src/engine/records/grid_page.cpp"/>
        <source></source>
        <translation>Lumitrel 对比 </translation>
    </message>
    <message id="Lumitrel 沙盒已启动。&#10;Base URL：%1&#10;结果文件：%2&#10;示例源图：%3&#10;按 Ctrl+C 停止。">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>Lumitrel 沙盒已启动。
Base URL：%1
结果文件：%2
示例源图：%3
按 Ctrl+C 停止。</translation>
    </message>
    <message id="Lumitrel 结果 ">
        <location filename="src/engine/records/results_page.cpp"/>
        <source></source>
        <translation>Lumitrel 结果 </translation>
    </message>
    <message id="Lumitrel 运行完成">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>Lumitrel 运行完成</translation>
    </message>
    <message id="Lumitrel 运行已停止">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>Lumitrel 运行已停止</translation>
    </message>
    <message id="Seedream 5.0 lite：允许模型联网搜索，次数计入用量">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Seedream 5.0 lite：允许模型联网搜索，次数计入用量</translation>
    </message>
    <message id="Seedream 5.5：透明背景，需选 PNG">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>Seedream 5.5：透明背景，需选 PNG</translation>
    </message>
    <message id="TLS 安全连接失败">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>TLS 安全连接失败</translation>
    </message>
    <message id="[%1/%2] 上次的创建结果未知（请求于 %3 发出），可能已生成并计费；图片无任务列表可查，重试将重新生成">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>[%1/%2] 上次的创建结果未知（请求于 %3 发出），可能已生成并计费；图片无任务列表可查，重试将重新生成</translation>
    </message>
    <message id="[%1/%2] 上次的创建结果未知（请求于 %3 发出）：重试前先在服务的任务列表中查找，找到则取回，不再创建">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>[%1/%2] 上次的创建结果未知（请求于 %3 发出）：重试前先在服务的任务列表中查找，找到则取回，不再创建</translation>
    </message>
    <message id="[%1/%2] 沿用此前的结果：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>[%1/%2] 沿用此前的结果：</translation>
    </message>
    <message id="[%1/%2] 第%3/%4次失败：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>[%1/%2] 第%3/%4次失败：</translation>
    </message>
    <message id="[%1/%2] 第%3/%4次已停止：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>[%1/%2] 第%3/%4次已停止：</translation>
    </message>
    <message id="[%1] 第%2次 %3 %4 秒">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>[%1] 第%2次 %3 %4 秒</translation>
    </message>
    <message id="cn（中国站）| intl（国际站）| plan（方舟订阅 Agent Plan）| 完整的 Base URL">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>cn（中国站）| intl（国际站）| plan（方舟订阅 Agent Plan）| 完整的 Base URL</translation>
    </message>
    <message id="ffmpeg 合成失败：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>ffmpeg 合成失败：</translation>
    </message>
    <message id="ffmpeg 失败">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>ffmpeg 失败</translation>
    </message>
    <message id="ffmpeg 无法启动">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>ffmpeg 无法启动</translation>
    </message>
    <message id="ffmpeg 未在时限内完成">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>ffmpeg 未在时限内完成</translation>
    </message>
    <message id="ffprobe 无法启动">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>ffprobe 无法启动</translation>
    </message>
    <message id="ffprobe 的输出无法读取">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>ffprobe 的输出无法读取</translation>
    </message>
    <message id="guidance_scale：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>guidance_scale：</translation>
    </message>
    <message id="lumitrel-batch：">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>lumitrel-batch：</translation>
    </message>
    <message id="lumitrel：--lang 只接受 zh、en 或 auto：%1">
        <location filename="src/app/main.cpp"/>
        <source></source>
        <translation>lumitrel：--lang 只接受 zh、en 或 auto：%1</translation>
    </message>
    <message id="lumitrel：未知选项或参数：%1（--help 查看全部选项）">
        <location filename="src/app/main.cpp"/>
        <source></source>
        <translation>lumitrel：未知选项或参数：%1（--help 查看全部选项）</translation>
    </message>
    <message id="task %1 状态：%2">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>task %1 状态：%2</translation>
    </message>
    <message id="“%1”不在 %2 之中">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>“%1”不在 %2 之中</translation>
    </message>
    <message id="“%1”不能为空，请填写数字">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1”不能为空，请填写数字</translation>
    </message>
    <message id="“%1”不能为空，请填写整数">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1”不能为空，请填写整数</translation>
    </message>
    <message id="“%1”只用于视频生成">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>“%1”只用于视频生成</translation>
    </message>
    <message id="“%1”必须是数字，当前为：%2">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1”必须是数字，当前为：%2</translation>
    </message>
    <message id="“%1”必须是整数，当前为：%2">
        <location filename="src/engine/form/form_value.cpp"/>
        <source></source>
        <translation>“%1”必须是整数，当前为：%2</translation>
    </message>
    <message id="……另有 %1 项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>……另有 %1 项</translation>
    </message>
    <message id="★ 收藏">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>★ 收藏</translation>
    </message>
    <message id="☆ 取消收藏">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>☆ 取消收藏</translation>
    </message>
    <message id="　">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>　</translation>
    </message>
    <message id="、">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>、</translation>
    </message>
    <message id="一个镜头只能有一个开头（上一镜尾帧或关键帧）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>一个镜头只能有一个开头（上一镜尾帧或关键帧）</translation>
    </message>
    <message id="一条提示词，可重复（-- 之后的每个参数也是一条提示词）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>一条提示词，可重复（-- 之后的每个参数也是一条提示词）</translation>
    </message>
    <message id="一次请求生成一组相关图片，每张都计费">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>一次请求生成一组相关图片，每张都计费</translation>
    </message>
    <message id="上一个">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>上一个</translation>
    </message>
    <message id="上一镜尾帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>上一镜尾帧</translation>
    </message>
    <message id="上一镜未成功，此镜头未开始：“重试失败项”（--retry-failed）从上一镜继续">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>上一镜未成功，此镜头未开始：“重试失败项”（--retry-failed）从上一镜继续</translation>
    </message>
    <message id="上一镜没有返回尾帧，此镜头未开始：可把它的首帧图片写进此行的“图片”列再运行">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>上一镜没有返回尾帧，此镜头未开始：可把它的首帧图片写进此行的“图片”列再运行</translation>
    </message>
    <message id="上次的创建结果未知（请求于 %1 发出），先在服务的任务列表中查找">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>上次的创建结果未知（请求于 %1 发出），先在服务的任务列表中查找</translation>
    </message>
    <message id="上次的创建结果未知（请求于 %1 发出），图片可能已生成并计费；服务没有图片的任务列表可查，现重新生成">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>上次的创建结果未知（请求于 %1 发出），图片可能已生成并计费；服务没有图片的任务列表可查，现重新生成</translation>
    </message>
    <message id="上次运行属于另一个站点（%1），请切换到该站点后再重试">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>上次运行属于另一个站点（%1），请切换到该站点后再重试</translation>
    </message>
    <message id="上次运行没有需要重试的失败项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>上次运行没有需要重试的失败项</translation>
    </message>
    <message id="下一个">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>下一个</translation>
    </message>
    <message id="下载中">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>下载中</translation>
    </message>
    <message id="下载内容为空">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>下载内容为空</translation>
    </message>
    <message id="下载内容过大（超过 %1 MB）">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>下载内容过大（超过 %1 MB）</translation>
    </message>
    <message id="下载失败 HTTP">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>下载失败 HTTP</translation>
    </message>
    <message id="下载失败 HTTP %1">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>下载失败 HTTP %1</translation>
    </message>
    <message id="下载的文件不完整">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>下载的文件不完整</translation>
    </message>
    <message id="不优化提示词">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>不优化提示词</translation>
    </message>
    <message id="不再开始新的尝试，等待进行中的尝试结束（再按一次 Ctrl+C 立即放弃）">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>不再开始新的尝试，等待进行中的尝试结束（再按一次 Ctrl+C 立即放弃）</translation>
    </message>
    <message id="不加水印">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>不加水印</translation>
    </message>
    <message id="不打开窗口，按设置文件（与 Lumitrel 窗口相同）跑一批任务后退出；选项覆盖设置文件中的值。&#10;Key 取自环境变量 ARK_API_KEY，没有时取窗口保存在系统凭据存储中的 Key。">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>不打开窗口，按设置文件（与 Lumitrel 窗口相同）跑一批任务后退出；选项覆盖设置文件中的值。
Key 取自环境变量 ARK_API_KEY，没有时取窗口保存在系统凭据存储中的 Key。</translation>
    </message>
    <message id="不支持其他主机上的文件：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>不支持其他主机上的文件：%1</translation>
    </message>
    <message id="不是 http(s) 链接">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>不是 http(s) 链接</translation>
    </message>
    <message id="不是可用的图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>不是可用的图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1</translation>
    </message>
    <message id="不是可用的视频：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>不是可用的视频：</translation>
    </message>
    <message id="不是普通文件">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>不是普通文件</translation>
    </message>
    <message id="不是有效的 JSON">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>不是有效的 JSON</translation>
    </message>
    <message id="不是模型表的字段">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>不是模型表的字段</translation>
    </message>
    <message id="不生成音频">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>不生成音频</translation>
    </message>
    <message id="不生成音频，重试时也去掉记录中的生成音频（服务只拒绝了生成的音频时，与 --retry-failed 同用）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>不生成音频，重试时也去掉记录中的生成音频（服务只拒绝了生成的音频时，与 --retry-failed 同用）</translation>
    </message>
    <message id="不限">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>不限</translation>
    </message>
    <message id="中">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>中</translation>
    </message>
    <message id="中国站（推荐）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>中国站（推荐）</translation>
    </message>
    <message id="中文 Ag">
        <location filename="src/ui/ui_kit.cpp"/>
        <source></source>
        <translation>中文 Ag</translation>
    </message>
    <message id="中文可用；建议先用模板再微调">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>中文可用；建议先用模板再微调</translation>
    </message>
    <message id="人物/人像">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>人物/人像</translation>
    </message>
    <message id="今日额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>今日额度已用完</translation>
    </message>
    <message id="今日额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>今日额度已用完，约 %1 恢复</translation>
    </message>
    <message id="从保存的结果链接重新下载（不再重新生成、不再计费）：%1 张">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>从保存的结果链接重新下载（不再重新生成、不再计费）：%1 张</translation>
    </message>
    <message id="价格表中没有 %1 的价格：费用上限无法按预计费用检查">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>价格表中没有 %1 的价格：费用上限无法按预计费用检查</translation>
    </message>
    <message id="价格表无法读取：%1（%2）；本次按内置价格估算">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation>价格表无法读取：%1（%2）；本次按内置价格估算</translation>
    </message>
    <message id="价格表第 %1 行无法读取：%2（应为“站点 模型 单位 单价 币种”，如 intl seedream-4-5 image 0.04 USD）；本次按内置价格估算。价格表：%3">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation>价格表第 %1 行无法读取：%2（应为“站点 模型 单位 单价 币种”，如 intl seedream-4-5 image 0.04 USD）；本次按内置价格估算。价格表：%3</translation>
    </message>
    <message id="任务列表中没有上次的创建，找回不新建任务：可用“重试失败项”重新创建">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>任务列表中没有上次的创建，找回不新建任务：可用“重试失败项”重新创建</translation>
    </message>
    <message id="任务列表中没有上次的创建，重新创建">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>任务列表中没有上次的创建，重新创建</translation>
    </message>
    <message id="任务已停止">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>任务已停止</translation>
    </message>
    <message id="任务已停止（未开始 %1 条）">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>任务已停止（未开始 %1 条）</translation>
    </message>
    <message id="任务未能开始：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>任务未能开始：</translation>
    </message>
    <message id="任务表">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>任务表</translation>
    </message>
    <message id="任务表…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>任务表…</translation>
    </message>
    <message id="任务表不存在或不是普通文件：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>任务表不存在或不是普通文件：</translation>
    </message>
    <message id="任务表是空的：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>任务表是空的：</translation>
    </message>
    <message id="任务表有 %1 行不能运行：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>任务表有 %1 行不能运行：</translation>
    </message>
    <message id="任务表有未知的列：%1（可用的列：%2；提示词中写 {列名} 的列为变量）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>任务表有未知的列：%1（可用的列：%2；提示词中写 {列名} 的列为变量）</translation>
    </message>
    <message id="任务表没有列名：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>任务表没有列名：</translation>
    </message>
    <message id="任务表没有数据行：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>任务表没有数据行：</translation>
    </message>
    <message id="任务表的列重复：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>任务表的列重复：</translation>
    </message>
    <message id="任务表过大（超过 256 MB）：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>任务表过大（超过 256 MB）：</translation>
    </message>
    <message id="任务表（CSV，每行一个任务：提示词、图片、尺寸、种子、数量、文件名…）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>任务表（CSV，每行一个任务：提示词、图片、尺寸、种子、数量、文件名…）</translation>
    </message>
    <message id="任务表：%1（%2）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>任务表：%1（%2）</translation>
    </message>
    <message id="任务表：未使用">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>任务表：未使用</translation>
    </message>
    <message id="优先级">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>优先级</translation>
    </message>
    <message id="优先级 %1 无效（需 0–9 的整数）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>优先级 %1 无效（需 0–9 的整数）</translation>
    </message>
    <message id="优先级 0">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>优先级 0</translation>
    </message>
    <message id="优先级 3">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>优先级 3</translation>
    </message>
    <message id="优先级 5">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>优先级 5</translation>
    </message>
    <message id="优先级 9">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>优先级 9</translation>
    </message>
    <message id="优先级默认">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>优先级默认</translation>
    </message>
    <message id="优化后提示词">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>优化后提示词</translation>
    </message>
    <message id="优化提示词（快速）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>优化提示词（快速）</translation>
    </message>
    <message id="优化提示词（标准）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>优化提示词（标准）</translation>
    </message>
    <message id="传输已中止">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>传输已中止</translation>
    </message>
    <message id="估算费用">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>估算费用</translation>
    </message>
    <message id="使用另一个设置文件（默认：~/AppData/Roaming/Corvanta/settings.json）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>使用另一个设置文件（默认：~/AppData/Roaming/Corvanta/settings.json）</translation>
    </message>
    <message id="使用文件夹中的全部图片（按文件名顺序）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>使用文件夹中的全部图片（按文件名顺序）</translation>
    </message>
    <message id="使用缓存的可用模型结果（%1）">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>使用缓存的可用模型结果（%1）</translation>
    </message>
    <message id="保存 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>保存 Key</translation>
    </message>
    <message id="保存/更新 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>保存/更新 Key</translation>
    </message>
    <message id="保存失败：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>保存失败：</translation>
    </message>
    <message id="保存请求被拒绝（解锁提示被取消）">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>保存请求被拒绝（解锁提示被取消）</translation>
    </message>
    <message id="停止">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>停止</translation>
    </message>
    <message id="停止中">
        <location filename="src/engine/run/run_state.h"/>
        <source></source>
        <translation>停止中</translation>
    </message>
    <message id="停止时取消仍在排队的视频任务（不再计费，也不能再找回）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>停止时取消仍在排队的视频任务（不再计费，也不能再找回）</translation>
    </message>
    <message id="停止时取消排队中的视频任务">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>停止时取消排队中的视频任务</translation>
    </message>
    <message id="允许模型联网搜索（Seedream 5.0 lite；搜索次数记入用量）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>允许模型联网搜索（Seedream 5.0 lite；搜索次数记入用量）</translation>
    </message>
    <message id="先做便宜的 480p 草稿；满意后点“草稿成片”，7 天内由草稿生成成片">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>先做便宜的 480p 草稿；满意后点“草稿成片”，7 天内由草稿生成成片</translation>
    </message>
    <message id="先出 480p 草稿（Seedance 1.5 pro、2.5），满意后用 --finish-drafts 做成片">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>先出 480p 草稿（Seedance 1.5 pro、2.5），满意后用 --finish-drafts 做成片</translation>
    </message>
    <message id="先出草稿（480p）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>先出草稿（480p）</translation>
    </message>
    <message id="先用“推荐 / 轻量稳”，想要更高质量再切“质量优先”。">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>先用“推荐 / 轻量稳”，想要更高质量再切“质量优先”。</translation>
    </message>
    <message id="先用“推荐质量”；赶时间用“快速”；图生视频用“图生视频”；2.0 仅作实验入口。">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>先用“推荐质量”；赶时间用“快速”；图生视频用“图生视频”；2.0 仅作实验入口。</translation>
    </message>
    <message id="全部">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>全部</translation>
    </message>
    <message id="全部完成">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>全部完成</translation>
    </message>
    <message id="全部运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>全部运行</translation>
    </message>
    <message id="共 %1 张" numerus="yes">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>
            <numerusform>共 %1 张</numerusform>
        </translation>
    </message>
    <message id="关键帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>关键帧</translation>
    </message>
    <message id="关键帧已保存：">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>关键帧已保存：</translation>
    </message>
    <message id="关键帧提示词过长（%1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>关键帧提示词过长（%1 个字符，上限 %2）</translation>
    </message>
    <message id="关键帧未能生成：">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>关键帧未能生成：</translation>
    </message>
    <message id="关键帧缺少提示词（写作“关键帧：&lt;提示词&gt;”）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>关键帧缺少提示词（写作“关键帧：&lt;提示词&gt;”）</translation>
    </message>
    <message id="关闭">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>关闭</translation>
    </message>
    <message id="关闭预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>关闭预览</translation>
    </message>
    <message id="内存不足，无法处理这个结果">
        <location filename="src/client/ark_error.h"/>
        <source></source>
        <translation>内存不足，无法处理这个结果</translation>
    </message>
    <message id="写入元数据">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>写入元数据</translation>
    </message>
    <message id="写出本页模式的示例任务表（CSV，可用 Excel 或 WPS 编辑）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>写出本页模式的示例任务表（CSV，可用 Excel 或 WPS 编辑）</translation>
    </message>
    <message id="分">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>分</translation>
    </message>
    <message id="分辨率">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>分辨率</translation>
    </message>
    <message id="分辨率：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>分辨率：</translation>
    </message>
    <message id="列表">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>列表</translation>
    </message>
    <message id="创建结果未知">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>创建结果未知</translation>
    </message>
    <message id="创建结果未知（未能查询服务的任务列表，为免重复计费未重新创建）：">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>创建结果未知（未能查询服务的任务列表，为免重复计费未重新创建）：</translation>
    </message>
    <message id="创建结果未知（请求于 %1 发出，任务可能已创建并计费，请在控制台核对）：%2">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>创建结果未知（请求于 %1 发出，任务可能已创建并计费，请在控制台核对）：%2</translation>
    </message>
    <message id="创建结果未知（请求于 %1 发出，图片可能已生成并计费，请在控制台核对）：%2">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>创建结果未知（请求于 %1 发出，图片可能已生成并计费，请在控制台核对）：%2</translation>
    </message>
    <message id="创建视频任务失败（3种请求格式均未通过）：">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>创建视频任务失败（3种请求格式均未通过）：</translation>
    </message>
    <message id="创建请求被重定向，未再发送（HTTP %1 → %2）：服务未在此地址受理，未创建任务">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>创建请求被重定向，未再发送（HTTP %1 → %2）：服务未在此地址受理，未创建任务</translation>
    </message>
    <message id="创建请求被重定向，未跟随（HTTP %1 → %2）：服务可能已受理并计费">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>创建请求被重定向，未跟随（HTTP %1 → %2）：服务可能已受理并计费</translation>
    </message>
    <message id="刷新可用方案">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>刷新可用方案</translation>
    </message>
    <message id="原因：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：</translation>
    </message>
    <message id="原因：%1，请等额度恢复或到控制台调整">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：%1，请等额度恢复或到控制台调整</translation>
    </message>
    <message id="原因：API Key 无效或已过期，请重新保存 Key">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：API Key 无效或已过期，请重新保存 Key</translation>
    </message>
    <message id="原因：内容涉及版权等政策限制（也包括输入或生成的音频），请更换素材或提示词">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：内容涉及版权等政策限制（也包括输入或生成的音频），请更换素材或提示词</translation>
    </message>
    <message id="原因：参数 %1 不被接受，请检查该项设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：参数 %1 不被接受，请检查该项设置</translation>
    </message>
    <message id="原因：参考方式与所给素材不符（编辑、延长需恰好 1 个参考视频），请检查“参考方式”与参考视频">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：参考方式与所给素材不符（编辑、延长需恰好 1 个参考视频），请检查“参考方式”与参考视频</translation>
    </message>
    <message id="原因：参考方式对素材的要求未满足（如源视频时长），请检查参考视频">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：参考方式对素材的要求未满足（如源视频时长），请检查参考视频</translation>
    </message>
    <message id="原因：同时进行的请求超过账户的并发额度（与充值额相关），请降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：同时进行的请求超过账户的并发额度（与充值额相关），请降低并发数后点“重试失败项”</translation>
    </message>
    <message id="原因：图片链接为空，请检查图片 URL 列表或任务表">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：图片链接为空，请检查图片 URL 列表或任务表</translation>
    </message>
    <message id="原因：图片链接无效或图片格式不受支持，请检查链接与图片">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：图片链接无效或图片格式不受支持，请检查链接与图片</translation>
    </message>
    <message id="原因：已用完该模型的周期额度（5 小时、每周或每月上限，或免费额度），请等额度恢复或到控制台调整">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：已用完该模型的周期额度（5 小时、每周或每月上限，或免费额度），请等额度恢复或到控制台调整</translation>
    </message>
    <message id="原因：已达到控制台中设置的用量上限，请调整上限后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：已达到控制台中设置的用量上限，请调整上限后再试</translation>
    </message>
    <message id="原因：提示词或图片被判定为敏感内容，请修改后重试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：提示词或图片被判定为敏感内容，请修改后重试</translation>
    </message>
    <message id="原因：有参数不被接受，请检查尺寸、时长等设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：有参数不被接受，请检查尺寸、时长等设置</translation>
    </message>
    <message id="原因：服务只拒绝了生成的音频，关闭生成音频后重试（lumitrel-batch --retry-failed --no-audio；窗口中“重试失败项”会问是否不生成音频）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：服务只拒绝了生成的音频，关闭生成音频后重试（lumitrel-batch --retry-failed --no-audio；窗口中“重试失败项”会问是否不生成音频）</translation>
    </message>
    <message id="原因：服务因欠费已暂停，请充值后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：服务因欠费已暂停，请充值后再试</translation>
    </message>
    <message id="原因：服务繁忙或内部错误，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：服务繁忙或内部错误，可稍后点“重试失败项”</translation>
    </message>
    <message id="原因：服务返回错误代码 %1（暂无说明），详见上面的原文">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：服务返回错误代码 %1（暂无说明），详见上面的原文</translation>
    </message>
    <message id="原因：此账号尚未开通该服务，请到控制台开通后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：此账号尚未开通该服务，请到控制台开通后再试</translation>
    </message>
    <message id="原因：生成的结果被判定为敏感内容，可换个提示词或重试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：生成的结果被判定为敏感内容，可换个提示词或重试</translation>
    </message>
    <message id="原因：该模型 ID 的访问已被停用，请到控制台确认或换用其他模型">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：该模型 ID 的访问已被停用，请到控制台确认或换用其他模型</translation>
    </message>
    <message id="原因：该模型不支持参数 %1，请关闭该选项或换一个模型">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：该模型不支持参数 %1，请关闭该选项或换一个模型</translation>
    </message>
    <message id="原因：该模型尚未在此账号开通，请到控制台开通后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：该模型尚未在此账号开通，请到控制台开通后再试</translation>
    </message>
    <message id="原因：请求缺少参数 %1，请检查该项设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：请求缺少参数 %1，请检查该项设置</translation>
    </message>
    <message id="原因：请求缺少参数，请检查设置">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：请求缺少参数，请检查设置</translation>
    </message>
    <message id="原因：请求过于频繁（限流），可降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：请求过于频繁（限流），可降低并发数后点“重试失败项”</translation>
    </message>
    <message id="原因：请求量增长过快，请降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：请求量增长过快，请降低并发数后点“重试失败项”</translation>
    </message>
    <message id="原因：账户已欠费，请充值后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：账户已欠费，请充值后再试</translation>
    </message>
    <message id="原因：输入图片含真实人物（隐私信息），服务不接受；真人面孔需先在素材库授权后以 asset:// 引用，或换一张图">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：输入图片含真实人物（隐私信息），服务不接受；真人面孔需先在素材库授权后以 asset:// 引用，或换一张图</translation>
    </message>
    <message id="原因：额度或配额不足（也可能是排队中的任务过多），请检查账户余额与配额">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>原因：额度或配额不足（也可能是排队中的任务过多），请检查账户余额与配额</translation>
    </message>
    <message id="参数错误">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>参数错误</translation>
    </message>
    <message id="参考">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>参考</translation>
    </message>
    <message id="参考图 %1 张加组图 %2 张，合计最多 %3 张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>参考图 %1 张加组图 %2 张，合计最多 %3 张</translation>
    </message>
    <message id="参考图 %1 张，最多 %2 张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>参考图 %1 张，最多 %2 张</translation>
    </message>
    <message id="参考图不能与首帧、尾帧同用">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>参考图不能与首帧、尾帧同用</translation>
    </message>
    <message id="参考方式">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>参考方式</translation>
    </message>
    <message id="参考方式 %1 无效（可选 reference、edit、extend）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>参考方式 %1 无效（可选 reference、edit、extend）</translation>
    </message>
    <message id="参考方式 %1 需要恰好 1 个参考视频（现有 %2 个）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>参考方式 %1 需要恰好 1 个参考视频（现有 %2 个）</translation>
    </message>
    <message id="参考方式。编辑：按提示词改第 1 个参考视频，保持时长与比例；延长：接着它生成，只返回新增片段">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>参考方式。编辑：按提示词改第 1 个参考视频，保持时长与比例；延长：接着它生成，只返回新增片段</translation>
    </message>
    <message id="参考片段 %1 秒，%2 要求每段至少 %3 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>参考片段 %1 秒，%2 要求每段至少 %3 秒</translation>
    </message>
    <message id="参考片段 %1：%2 秒">
        <location filename="src/engine/run/clip_check.cpp"/>
        <source></source>
        <translation>参考片段 %1：%2 秒</translation>
    </message>
    <message id="参考视频 %1 个，%2 最多 %3 个">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>参考视频 %1 个，%2 最多 %3 个</translation>
    </message>
    <message id="参考视频 / 音频：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>参考视频 / 音频：</translation>
    </message>
    <message id="参考视频 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>参考视频 URL</translation>
    </message>
    <message id="参考视频、参考音频需为 http(s) 链接：">
        <location filename="src/engine/form/model_choices.cpp"/>
        <source></source>
        <translation>参考视频、参考音频需为 http(s) 链接：</translation>
    </message>
    <message id="参考视频与音频共 %1 秒，%2 最多 %3 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>参考视频与音频共 %1 秒，%2 最多 %3 秒</translation>
    </message>
    <message id="参考视频的用法：参考、编辑（保持时长与比例）或延长（只返回新增片段）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>参考视频的用法：参考、编辑（保持时长与比例）或延长（只返回新增片段）</translation>
    </message>
    <message id="参考视频链接（Seedance 2.0 / 2.5；不能与首帧图同用）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>参考视频链接（Seedance 2.0 / 2.5；不能与首帧图同用）</translation>
    </message>
    <message id="参考视频链接，多个用空格隔开">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>参考视频链接，多个用空格隔开</translation>
    </message>
    <message id="参考音频 %1 个，%2 最多 %3 个">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>参考音频 %1 个，%2 最多 %3 个</translation>
    </message>
    <message id="参考音频 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>参考音频 URL</translation>
    </message>
    <message id="参考音频链接">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>参考音频链接</translation>
    </message>
    <message id="参考音频链接（Seedance 2.0 需同时有参考图或参考视频）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>参考音频链接（Seedance 2.0 需同时有参考图或参考视频）</translation>
    </message>
    <message id="发现 %1 个未保存的图片结果，结果链接仍有效">
        <location filename="src/engine/records/journal_reader.cpp"/>
        <source></source>
        <translation>发现 %1 个未保存的图片结果，结果链接仍有效</translation>
    </message>
    <message id="发现 %1 个未取回的视频任务">
        <location filename="src/engine/records/journal_reader.cpp"/>
        <source></source>
        <translation>发现 %1 个未取回的视频任务</translation>
    </message>
    <message id="变量">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>变量</translation>
    </message>
    <message id="变量/对比">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>变量/对比</translation>
    </message>
    <message id="变量与对比">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>变量与对比</translation>
    </message>
    <message id="变量应写作“名字=值1,值2”或“名字=@文件”：">
        <location filename="src/engine/inputs/prompt_template.cpp"/>
        <source></source>
        <translation>变量应写作“名字=值1,值2”或“名字=@文件”：</translation>
    </message>
    <message id="变量：">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>变量：</translation>
    </message>
    <message id="另有 %1 个视频任务仍在服务端生成（会计费，用量未计入上面）；可稍后用“找回视频”取回">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>另有 %1 个视频任务仍在服务端生成（会计费，用量未计入上面）；可稍后用“找回视频”取回</translation>
    </message>
    <message id="只估算：打印预计的图片数或视频 tokens 与估算费用，不发送任何请求">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>只估算：打印预计的图片数或视频 tokens 与估算费用，不发送任何请求</translation>
    </message>
    <message id="只有一个选项可以读标准输入（-）">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>只有一个选项可以读标准输入（-）</translation>
    </message>
    <message id="只有图片生成模型可兼作编辑">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>只有图片生成模型可兼作编辑</translation>
    </message>
    <message id="可用模型检查%1：共识别到 %2 个模型标识">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>可用模型检查%1：共识别到 %2 个模型标识</translation>
    </message>
    <message id="可用模型检查失败：%1（部分站点可能未开放 /models，可直接尝试生成）">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>可用模型检查失败：%1（部分站点可能未开放 /models，可直接尝试生成）</translation>
    </message>
    <message id="可选 ">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>可选 </translation>
    </message>
    <message id="各变量逐行对应（第 1 个配第 1 个），不做交叉组合">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>各变量逐行对应（第 1 个配第 1 个），不做交叉组合</translation>
    </message>
    <message id="合成故事“%1”：%2 个镜头">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>合成故事“%1”：%2 个镜头</translation>
    </message>
    <message id="同名文件夹已存在">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>同名文件夹已存在</translation>
    </message>
    <message id="同时进行的生成数（1–32）。1 = 一次只生成一个，一个完成后再开始下一个。&#10;视频生成最多按 10 计：Seedance 1.0 pro / 1.0 pro fast / 1.5 pro 每个账号每个模型最多 10 个运行中任务（1.0 lite 为 5 个，2.0 个人账号为 3 个），超出的任务会在服务端排队。&#10;Seedream / SeedEdit 每个模型每分钟最多 500 张图片。遇到限流（429）会自动等待后重试，并暂时减少并发。">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>同时进行的生成数（1–32）。1 = 一次只生成一个，一个完成后再开始下一个。
视频生成最多按 10 计：Seedance 1.0 pro / 1.0 pro fast / 1.5 pro 每个账号每个模型最多 10 个运行中任务（1.0 lite 为 5 个，2.0 个人账号为 3 个），超出的任务会在服务端排队。
Seedream / SeedEdit 每个模型每分钟最多 500 张图片。遇到限流（429）会自动等待后重试，并暂时减少并发。</translation>
    </message>
    <message id="含空的或过长的项">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>含空的或过长的项</translation>
    </message>
    <message id="启动">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>启动</translation>
    </message>
    <message id="响应不是 JSON">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>响应不是 JSON</translation>
    </message>
    <message id="响应不是 JSON：">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>响应不是 JSON：</translation>
    </message>
    <message id="响应过大（超过 %1 MB）">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>响应过大（超过 %1 MB）</translation>
    </message>
    <message id="商品图">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>商品图</translation>
    </message>
    <message id="国际站（高级）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>国际站（高级）</translation>
    </message>
    <message id="图片 %1 张" numerus="yes">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>
            <numerusform>图片 %1 张</numerusform>
        </translation>
    </message>
    <message id="图片 (*.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff *.gif *.heic *.heif);;All (*.*)">
        <location filename="src/ui/dialogs.cpp"/>
        <source></source>
        <translation>图片 (*.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff *.gif *.heic *.heif);;All (*.*)</translation>
    </message>
    <message id="图片 URL / URL TXT">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>图片 URL / URL TXT</translation>
    </message>
    <message id="图片 URL / URL TXT：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>图片 URL / URL TXT：</translation>
    </message>
    <message id="图片 URL 或 URL TXT（图片编辑的源图；视频生成的首帧图，即图生视频）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>图片 URL 或 URL TXT（图片编辑的源图；视频生成的首帧图，即图生视频）</translation>
    </message>
    <message id="图片先用“推荐 / 轻量稳”；不满意再换“质量优先”。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>图片先用“推荐 / 轻量稳”；不满意再换“质量优先”。</translation>
    </message>
    <message id="图片数">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>图片数</translation>
    </message>
    <message id="图片既不是链接也不是本地文件：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>图片既不是链接也不是本地文件：</translation>
    </message>
    <message id="图片生成">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>图片生成</translation>
    </message>
    <message id="图片生成尺寸，例如 2048x2048">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>图片生成尺寸，例如 2048x2048</translation>
    </message>
    <message id="图片生成（5.0 flash）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片生成（5.0 flash）</translation>
    </message>
    <message id="图片生成（5.0 pro）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片生成（5.0 pro）</translation>
    </message>
    <message id="图片生成（5.5 新版）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片生成（5.5 新版）</translation>
    </message>
    <message id="图片生成（Seedream）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>图片生成（Seedream）</translation>
    </message>
    <message id="图片生成（兼容稳妥）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片生成（兼容稳妥）</translation>
    </message>
    <message id="图片生成（推荐 / 轻量稳）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片生成（推荐 / 轻量稳）</translation>
    </message>
    <message id="图片生成（经典备选）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片生成（经典备选）</translation>
    </message>
    <message id="图片生成（质量优先）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片生成（质量优先）</translation>
    </message>
    <message id="图片编辑">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>图片编辑</translation>
    </message>
    <message id="图片编辑 | 图片生成 | 视频生成（也可写 edit | image | video）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>图片编辑 | 图片生成 | 视频生成（也可写 edit | image | video）</translation>
    </message>
    <message id="图片编辑已替你固定推荐方案，直接填内容即可。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>图片编辑已替你固定推荐方案，直接填内容即可。</translation>
    </message>
    <message id="图片编辑每行一张图片，此行 %1 张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>图片编辑每行一张图片，此行 %1 张</translation>
    </message>
    <message id="图片编辑默认用推荐项；站点不再提供时，可改用 Seedream 4.0 及更新的模型（源图作为参考图）。">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>图片编辑默认用推荐项；站点不再提供时，可改用 Seedream 4.0 及更新的模型（源图作为参考图）。</translation>
    </message>
    <message id="图片编辑（SeedEdit）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>图片编辑（SeedEdit）</translation>
    </message>
    <message id="图片编辑（推荐）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>图片编辑（推荐）</translation>
    </message>
    <message id="图片编辑：lumitrel-batch --mode 图片编辑 --urls 源图.txt --prompt &quot;换成白色背景&quot; --out ./结果&#10;图片生成：lumitrel-batch --mode 图片生成 --prompts 提示词.txt --count 2 --concurrency 8 --size 2048x2048&#10;视频生成：lumitrel-batch --mode 视频生成 --prompt &quot;镜头缓慢推进&quot; --ratio 16:9 --duration 5 --out ./视频">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>图片编辑：lumitrel-batch --mode 图片编辑 --urls 源图.txt --prompt "换成白色背景" --out ./结果
图片生成：lumitrel-batch --mode 图片生成 --prompts 提示词.txt --count 2 --concurrency 8 --size 2048x2048
视频生成：lumitrel-batch --mode 视频生成 --prompt "镜头缓慢推进" --ratio 16:9 --duration 5 --out ./视频</translation>
    </message>
    <message id="图片输出格式（Seedream 5.0 lite 及更新的模型；PNG 结果存为 .png）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>图片输出格式（Seedream 5.0 lite 及更新的模型；PNG 结果存为 .png）</translation>
    </message>
    <message id="图生视频">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>图生视频</translation>
    </message>
    <message id="图生视频模式需要提供首帧图 URL（或 URL-TXT）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>图生视频模式需要提供首帧图 URL（或 URL-TXT）</translation>
    </message>
    <message id="在任务列表中找到上次创建的任务，取回而不再创建：task_id=">
        <location filename="src/engine/run/paid_creation.cpp"/>
        <source></source>
        <translation>在任务列表中找到上次创建的任务，取回而不再创建：task_id=</translation>
    </message>
    <message id="地址无效">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>地址无效</translation>
    </message>
    <message id="基础配置">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>基础配置</translation>
    </message>
    <message id="填入 Ark API Key（或在“高级设置”中把 Base URL 设为本地沙盒）">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>填入 Ark API Key（或在“高级设置”中把 Base URL 设为本地沙盒）</translation>
    </message>
    <message id="填入模板">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>填入模板</translation>
    </message>
    <message id="填写输入：图片、提示词或任务表">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>填写输入：图片、提示词或任务表</translation>
    </message>
    <message id="复制提示词">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>复制提示词</translation>
    </message>
    <message id="复制种子">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>复制种子</translation>
    </message>
    <message id="多余的参数：%1（选项都以 -- 开头）">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>多余的参数：%1（选项都以 -- 开头）</translation>
    </message>
    <message id="多张图片需要在“角色”列写明首帧、尾帧或参考">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>多张图片需要在“角色”列写明首帧、尾帧或参考</translation>
    </message>
    <message id="大">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>大</translation>
    </message>
    <message id="大小：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>大小：</translation>
    </message>
    <message id="失败">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>失败</translation>
    </message>
    <message id="完成">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>完成</translation>
    </message>
    <message id="完成时通知">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>完成时通知</translation>
    </message>
    <message id="完成（失败 %1）">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>完成（失败 %1）</translation>
    </message>
    <message id="宽x高">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>宽x高</translation>
    </message>
    <message id="宽高比需在 1/%1–%1 之间">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>宽高比需在 1/%1–%1 之间</translation>
    </message>
    <message id="对比">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>对比</translation>
    </message>
    <message id="对比 %1 格，">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>对比 %1 格，</translation>
    </message>
    <message id="对比展开后的提示词共约 %1 MB，超过上限 %2 MB：请减少格子或缩短提示词">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>对比展开后的提示词共约 %1 MB，超过上限 %2 MB：请减少格子或缩短提示词</translation>
    </message>
    <message id="对比有 %1 格不能运行：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>对比有 %1 格不能运行：</translation>
    </message>
    <message id="对比的格子过多（最多 %1 格）">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>对比的格子过多（最多 %1 格）</translation>
    </message>
    <message id="对比轴 %1 的值 %2 不是数字">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>对比轴 %1 的值 %2 不是数字</translation>
    </message>
    <message id="对比轴“%1”既不是可对比的设置（%2），也不是提示词中的变量 {%3}">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>对比轴“%1”既不是可对比的设置（%2），也不是提示词中的变量 {%3}</translation>
    </message>
    <message id="对比轴应写作“model=a,b”：">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>对比轴应写作“model=a,b”：</translation>
    </message>
    <message id="对比轴重复：">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>对比轴重复：</translation>
    </message>
    <message id="对比轴：model、size、seed、duration、ratio、resolution、guidance或变量名，可重复">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>对比轴：model、size、seed、duration、ratio、resolution、guidance或变量名，可重复</translation>
    </message>
    <message id="对比页：">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>对比页：</translation>
    </message>
    <message id="对比：">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>对比：</translation>
    </message>
    <message id="导出任务表">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>导出任务表</translation>
    </message>
    <message id="导出所选">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>导出所选</translation>
    </message>
    <message id="导出所选…">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>导出所选…</translation>
    </message>
    <message id="小">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>小</translation>
    </message>
    <message id="小时">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>小时</translation>
    </message>
    <message id="就绪">
        <location filename="src/engine/run/run_state.h"/>
        <source></source>
        <translation>就绪</translation>
    </message>
    <message id="尺寸">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>尺寸</translation>
    </message>
    <message id="尺寸：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>尺寸：</translation>
    </message>
    <message id="尾帧只能有一张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>尾帧只能有一张</translation>
    </message>
    <message id="尾帧已保存：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>尾帧已保存：</translation>
    </message>
    <message id="尾帧未能保存，下一镜无法接续：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>尾帧未能保存，下一镜无法接续：</translation>
    </message>
    <message id="尾帧需要首帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>尾帧需要首帧</translation>
    </message>
    <message id="已停止">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>已停止</translation>
    </message>
    <message id="已写出任务表模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>已写出任务表模板：</translation>
    </message>
    <message id="已写出故事表模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>已写出故事表模板：</translation>
    </message>
    <message id="已切换站点预设：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>已切换站点预设：</translation>
    </message>
    <message id="已创建 task_id=">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>已创建 task_id=</translation>
    </message>
    <message id="已创建但未识别到 task_id，返回：">
        <location filename="src/client/ark_client.cpp"/>
        <source></source>
        <translation>已创建但未识别到 task_id，返回：</translation>
    </message>
    <message id="已加载保存的 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>已加载保存的 Key</translation>
    </message>
    <message id="已取消">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>已取消</translation>
    </message>
    <message id="已取消排队中的视频任务 task_id=">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>已取消排队中的视频任务 task_id=</translation>
    </message>
    <message id="已填入负面模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>已填入负面模板：</translation>
    </message>
    <message id="已完成">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>已完成</translation>
    </message>
    <message id="已导出 %1 个文件和 CSV：%2">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>已导出 %1 个文件和 CSV：%2</translation>
    </message>
    <message id="已导出 %1 行：%2">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>已导出 %1 行：%2</translation>
    </message>
    <message id="已展开高级设置">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>已展开高级设置</translation>
    </message>
    <message id="已忽略既不是链接也不是现有文件的内容：%1">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>已忽略既不是链接也不是现有文件的内容：%1</translation>
    </message>
    <message id="已抽取首帧预览">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>已抽取首帧预览</translation>
    </message>
    <message id="已收起高级设置">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>已收起高级设置</translation>
    </message>
    <message id="已放弃">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>已放弃</translation>
    </message>
    <message id="已暂停">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>已暂停</translation>
    </message>
    <message id="已有任务在运行，请先停止或等待完成">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>已有任务在运行，请先停止或等待完成</translation>
    </message>
    <message id="已清理 %1 个中断的下载留下的临时文件">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>已清理 %1 个中断的下载留下的临时文件</translation>
    </message>
    <message id="已继续">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>已继续</translation>
    </message>
    <message id="已请求停止">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>已请求停止</translation>
    </message>
    <message id="已读入模型表 %1（新增 %2 个模型）">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>已读入模型表 %1（新增 %2 个模型）</translation>
    </message>
    <message id="已跳过文件夹 %1 中指向文件夹以外的链接：%2">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>已跳过文件夹 %1 中指向文件夹以外的链接：%2</translation>
    </message>
    <message id="已达费用上限 %1（已用约 %2，估算）：不再开始新的尝试，进行中的尝试继续完成">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>已达费用上限 %1（已用约 %2，估算）：不再开始新的尝试，进行中的尝试继续完成</translation>
    </message>
    <message id="已过期">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>已过期</translation>
    </message>
    <message id="已追加负面模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>已追加负面模板：</translation>
    </message>
    <message id="币种">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>币种</translation>
    </message>
    <message id="常用模板">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>常用模板</translation>
    </message>
    <message id="常用模板：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>常用模板：</translation>
    </message>
    <message id="干净背景">
        <location filename="src/catalogue/catalogue.cpp"/>
        <source></source>
        <translation>干净背景</translation>
    </message>
    <message id="并发数">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>并发数</translation>
    </message>
    <message id="并发数（1 到 32；视频最多 10）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>并发数（1 到 32；视频最多 10）</translation>
    </message>
    <message id="并发数：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>并发数：</translation>
    </message>
    <message id="应为 %1–%2 的数">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为 %1–%2 的数</translation>
    </message>
    <message id="应为 %1–%2 的整数">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为 %1–%2 的整数</translation>
    </message>
    <message id="应为 [最小, 最大] 两个数">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为 [最小, 最大] 两个数</translation>
    </message>
    <message id="应为 edit、image 或 video">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为 edit、image 或 video</translation>
    </message>
    <message id="应为 true 或 false">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为 true 或 false</translation>
    </message>
    <message id="应为 { … }">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为 { … }</translation>
    </message>
    <message id="应为币种，如 USD">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为币种，如 USD</translation>
    </message>
    <message id="应为文字">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为文字</translation>
    </message>
    <message id="应为文字列表">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为文字列表</translation>
    </message>
    <message id="应为日期（如 2026-04-27）或 retiring">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为日期（如 2026-04-27）或 retiring</translation>
    </message>
    <message id="应为模型 id（字母、数字、.、_、-）">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>应为模型 id（字母、数字、.、_、-）</translation>
    </message>
    <message id="延长">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>延长</translation>
    </message>
    <message id="延长源视频">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>延长源视频</translation>
    </message>
    <message id="开始之前：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>开始之前：</translation>
    </message>
    <message id="开始任务：模式=%1，模型=%2，任务表 %3，共 %4，%5">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>开始任务：模式=%1，模型=%2，任务表 %3，共 %4，%5</translation>
    </message>
    <message id="开始任务：模式=%1，模型=%2，共 %3，每条 %4">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>开始任务：模式=%1，模型=%2，共 %3，每条 %4</translation>
    </message>
    <message id="开始对比：模式=%1，共 %2 格，%3 次">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>开始对比：模式=%1，共 %2 格，%3 次</translation>
    </message>
    <message id="开始找回视频：共 %1 个任务">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>开始找回视频：共 %1 个任务</translation>
    </message>
    <message id="开始检查当前站点可用模型（%1）：%2">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>开始检查当前站点可用模型（%1）：%2</translation>
    </message>
    <message id="开始生成">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>开始生成</translation>
    </message>
    <message id="开始用相同设置再生成：模式=%1，模型=%2，共 %3 项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>开始用相同设置再生成：模式=%1，模型=%2，共 %3 项</translation>
    </message>
    <message id="开始重试失败项：模式=%1，模型=%2，共 %3 项">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>开始重试失败项：模式=%1，模型=%2，共 %3 项</translation>
    </message>
    <message id="当前模式的高级 JSON，例如 '{&quot;seed&quot;:1}'">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>当前模式的高级 JSON，例如 '{"seed":1}'</translation>
    </message>
    <message id="当前站点没有需要找回的视频任务">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>当前站点没有需要找回的视频任务</translation>
    </message>
    <message id="当前站点：%1。%2">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>当前站点：%1。%2</translation>
    </message>
    <message id="当前输入框显示的是已保存 Key 的占位星号。如需更换，请点击输入框后再粘贴新 Key。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>当前输入框显示的是已保存 Key 的占位星号。如需更换，请点击输入框后再粘贴新 Key。</translation>
    </message>
    <message id="成功">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>成功</translation>
    </message>
    <message id="成功 %1，失败 %2">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>成功 %1，失败 %2</translation>
    </message>
    <message id="所选文件超过 4 GB，无法打包：">
        <location filename="src/engine/records/zip_writer.cpp"/>
        <source></source>
        <translation>所选文件超过 4 GB，无法打包：</translation>
    </message>
    <message id="所选项目中没有失败或已停止的尝试">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>所选项目中没有失败或已停止的尝试</translation>
    </message>
    <message id="所选项目属于另一个站点（%1），请切换到该站点后再试">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>所选项目属于另一个站点（%1），请切换到该站点后再试</translation>
    </message>
    <message id="所选项目来自不同的模式，请按模式分别选择">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>所选项目来自不同的模式，请按模式分别选择</translation>
    </message>
    <message id="手动">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>手动</translation>
    </message>
    <message id="打开所在文件夹">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>打开所在文件夹</translation>
    </message>
    <message id="打开文件">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>打开文件</translation>
    </message>
    <message id="打开的文件过多">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>打开的文件过多</translation>
    </message>
    <message id="打开输出">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>打开输出</translation>
    </message>
    <message id="打开预览">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>打开预览</translation>
    </message>
    <message id="执行与输出">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>执行与输出</translation>
    </message>
    <message id="找回的视频任务属于故事：取回后故事继续">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>找回的视频任务属于故事：取回后故事继续</translation>
    </message>
    <message id="找回视频">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>找回视频</translation>
    </message>
    <message id="找回视频任务 task_id=">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>找回视频任务 task_id=</translation>
    </message>
    <message id="找回视频（%1）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>找回视频（%1）</translation>
    </message>
    <message id="找回输出目录中未取回的视频任务（同窗口的“找回视频”）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>找回输出目录中未取回的视频任务（同窗口的“找回视频”）</translation>
    </message>
    <message id="把所选的 %1 个结果（%2 个文件）移到回收站？可从桌面的回收站恢复。">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>把所选的 %1 个结果（%2 个文件）移到回收站？可从桌面的回收站恢复。</translation>
    </message>
    <message id="把所选结果所在的那次运行（未选时为最近一次）写成任务表，可在表格软件中修改后再运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>把所选结果所在的那次运行（未选时为最近一次）写成任务表，可在表格软件中修改后再运行</translation>
    </message>
    <message id="把所选结果的文件和它们的 CSV（与 lumitrel-results.csv 同列）打包成 zip">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>把所选结果的文件和它们的 CSV（与 lumitrel-results.csv 同列）打包成 zip</translation>
    </message>
    <message id="把所选结果的文件移到桌面的回收站（可从回收站恢复）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>把所选结果的文件移到桌面的回收站（可从回收站恢复）</translation>
    </message>
    <message id="把提示词、种子、模型等写入每个结果文件（图片为 XMP，视频为 MP4 标签），其他软件也能看到；不含 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>把提示词、种子、模型等写入每个结果文件（图片为 XMP，视频为 MP4 标签），其他软件也能看到；不含 Key</translation>
    </message>
    <message id="按“停止”时，仍在排队（queued）的视频任务会被取消，不再计费，也不能再找回；&#10;已在生成的任务无法取消，照常可用“找回视频”取回。">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>按“停止”时，仍在排队（queued）的视频任务会被取消，不再计费，也不能再找回；
已在生成的任务无法取消，照常可用“找回视频”取回。</translation>
    </message>
    <message id="按价格表估算的费用上限（价格表的币种，如 USD）；留空表示不限。&#10;预计费用高于上限时，开始前会先询问；运行中已用费用达到上限后不再开始新的尝试，进行中的尝试照常完成。">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>按价格表估算的费用上限（价格表的币种，如 USD）；留空表示不限。
预计费用高于上限时，开始前会先询问；运行中已用费用达到上限后不再开始新的尝试，进行中的尝试照常完成。</translation>
    </message>
    <message id="按提示词">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>按提示词</translation>
    </message>
    <message id="按模型">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>按模型</translation>
    </message>
    <message id="按离线推理（service_tier=flex）提交：约半价，任务可能排队数小时，每分钟查询一次；时限内未开始生成的任务会过期。&#10;关闭窗口后可用“找回视频”取回。">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>按离线推理（service_tier=flex）提交：约半价，任务可能排队数小时，每分钟查询一次；时限内未开始生成的任务会过期。
关闭窗口后可用“找回视频”取回。</translation>
    </message>
    <message id="排序：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>排序：</translation>
    </message>
    <message id="排队中">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>排队中</translation>
    </message>
    <message id="接口成功但未找到">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>接口成功但未找到</translation>
    </message>
    <message id="接口成功但未找到图片结果">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>接口成功但未找到图片结果</translation>
    </message>
    <message id="接口成功但未找到图片结果：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>接口成功但未找到图片结果：</translation>
    </message>
    <message id="提示">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>提示</translation>
    </message>
    <message id="提示词">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>提示词</translation>
    </message>
    <message id="提示词 TXT">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>提示词 TXT</translation>
    </message>
    <message id="提示词 TXT（可选）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>提示词 TXT（可选）：</translation>
    </message>
    <message id="提示词 TXT，每行一条（- 为标准输入；--urls、--table 同样可用 -）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>提示词 TXT，每行一条（- 为标准输入；--urls、--table 同样可用 -）</translation>
    </message>
    <message id="提示词 TXT：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>提示词 TXT：</translation>
    </message>
    <message id="提示词中的 {名字} 由这里的取值填入：名字=值1,值2，或 名字=@列表.txt（每行一个）；多个变量用分号分隔。提示词里也可直接写 {红|蓝|绿}；{{ 写出一个括号。">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>提示词中的 {名字} 由这里的取值填入：名字=值1,值2，或 名字=@列表.txt（每行一个）；多个变量用分号分隔。提示词里也可直接写 {红|蓝|绿}；{{ 写出一个括号。</translation>
    </message>
    <message id="提示词中的“%1”会被服务读作%2，与参考方式 %3 不符：请把参考方式改为 %4，或改写提示词">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>提示词中的“%1”会被服务读作%2，与参考方式 %3 不符：请把参考方式改为 %4，或改写提示词</translation>
    </message>
    <message id="提示词优化">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>提示词优化</translation>
    </message>
    <message id="提示词优化 %1 不适用于 %2（可选 %3）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>提示词优化 %1 不适用于 %2（可选 %3）</translation>
    </message>
    <message id="提示词优化 %1 无效（可选 standard、fast）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>提示词优化 %1 无效（可选 standard、fast）</translation>
    </message>
    <message id="提示词模板">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>提示词模板</translation>
    </message>
    <message id="提示词模板 {NAME} 的取值（或 NAME=@列表.txt，每行一个），可重复">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>提示词模板 {NAME} 的取值（或 NAME=@列表.txt，每行一个），可重复</translation>
    </message>
    <message id="提示词模板的变量“%1”没有值">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>提示词模板的变量“%1”没有值</translation>
    </message>
    <message id="提示词模板的变量（{颜色} 由“颜色=红,蓝”填入）与对比轴（模型、尺寸、种子……）：一次生成所有组合，结果排成对比表">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>提示词模板的变量（{颜色} 由“颜色=红,蓝”填入）与对比轴（模型、尺寸、种子……）：一次生成所有组合，结果排成对比表</translation>
    </message>
    <message id="提示词模板组合过多：%1 条（最多 %2 条）">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>提示词模板组合过多：%1 条（最多 %2 条）</translation>
    </message>
    <message id="提示词过长（%1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>提示词过长（%1 个字符，上限 %2）</translation>
    </message>
    <message id="提示词（每行一条）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>提示词（每行一条）：</translation>
    </message>
    <message id="提示词：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>提示词：</translation>
    </message>
    <message id="提示：%1 即将下线%2">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>提示：%1 即将下线%2</translation>
    </message>
    <message id="提示：%1 将于 %2 下线（还有 %3 天）%4">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>提示：%1 将于 %2 下线（还有 %3 天）%4</translation>
    </message>
    <message id="提示：Seedance 2.0 属于实验入口；当前账号/站点若失败，建议直接切回“视频生成（推荐质量）”。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>提示：Seedance 2.0 属于实验入口；当前账号/站点若失败，建议直接切回“视频生成（推荐质量）”。</translation>
    </message>
    <message id="提示：图片生成模型名可能写错或未开通权限。中国站常用 doubao-seedream-4-5-251128 / doubao-seedream-4-0-250828 / doubao-seedream-3-0-t2i-250415；国际站常用 seedream-4-5-251128 / seedream-4-0-250828 / seedream-3-0-t2i-250415。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>提示：图片生成模型名可能写错或未开通权限。中国站常用 doubao-seedream-4-5-251128 / doubao-seedream-4-0-250828 / doubao-seedream-3-0-t2i-250415；国际站常用 seedream-4-5-251128 / seedream-4-0-250828 / seedream-3-0-t2i-250415。</translation>
    </message>
    <message id="提示：当前模型“%1”不在探测结果中（已保留你的手动输入）。">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>提示：当前模型“%1”不在探测结果中（已保留你的手动输入）。</translation>
    </message>
    <message id="提示：当前站点与模型名可能不匹配。中国站常用 doubao-seededit-3-0-i2i-250628；国际站常用 seededit-3-0-i2i-250628。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>提示：当前站点与模型名可能不匹配。中国站常用 doubao-seededit-3-0-i2i-250628；国际站常用 seededit-3-0-i2i-250628。</translation>
    </message>
    <message id="提示：站点未列出 %1，将使用其列出的同版本模型 %2">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>提示：站点未列出 %1，将使用其列出的同版本模型 %2</translation>
    </message>
    <message id="提示：视频模型名/站点可能不匹配。中国站常用 doubao-seedance-1-5-pro / doubao-seedance-1-0-pro / doubao-seedance-1-0-pro-fast；国际站常用 seedance-1-5-pro / seedance-1-0-pro / seedance-1-0-pro-fast。">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>提示：视频模型名/站点可能不匹配。中国站常用 doubao-seedance-1-5-pro / doubao-seedance-1-0-pro / doubao-seedance-1-0-pro-fast；国际站常用 seedance-1-5-pro / seedance-1-0-pro / seedance-1-0-pro-fast。</translation>
    </message>
    <message id="搜索提示词">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>搜索提示词</translation>
    </message>
    <message id="操作日志">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>操作日志</translation>
    </message>
    <message id="收藏">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>收藏</translation>
    </message>
    <message id="收藏或取消收藏所选结果（记在运行记录中，下次打开仍在）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>收藏或取消收藏所选结果（记在运行记录中，下次打开仍在）</translation>
    </message>
    <message id="故事">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>故事</translation>
    </message>
    <message id="故事“%1”未合成：%2 个镜头中只有 %3 个已完成（%4）；运行故事表可把缺少的镜头做完">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>故事“%1”未合成：%2 个镜头中只有 %3 个已完成（%4）；运行故事表可把缺少的镜头做完</translation>
    </message>
    <message id="故事“%1”未能合成：%2">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>故事“%1”未能合成：%2</translation>
    </message>
    <message id="故事“%1”的第一个镜头没有上一镜尾帧可用">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>故事“%1”的第一个镜头没有上一镜尾帧可用</translation>
    </message>
    <message id="故事“%1”的镜头 %2 重复">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>故事“%1”的镜头 %2 重复</translation>
    </message>
    <message id="故事“%1”镜头 %2 的 %3 条已完成，等待选用：在结果库的故事视图中点“选用此条”，故事从选用的一条继续">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>故事“%1”镜头 %2 的 %3 条已完成，等待选用：在结果库的故事视图中点“选用此条”，故事从选用的一条继续</translation>
    </message>
    <message id="故事“%1”镜头 %2 的 %3 条已完成，请选用一条">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>故事“%1”镜头 %2 的 %3 条已完成，请选用一条</translation>
    </message>
    <message id="故事“%1”镜头 %2 选用第 %3 条">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>故事“%1”镜头 %2 选用第 %3 条</translation>
    </message>
    <message id="故事从这一条继续：下一镜以它的尾帧开头，合成时用它">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>故事从这一条继续：下一镜以它的尾帧开头，合成时用它</translation>
    </message>
    <message id="故事只用于视频生成">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>故事只用于视频生成</translation>
    </message>
    <message id="故事名无效：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>故事名无效：</translation>
    </message>
    <message id="故事完成：%1（%2 个镜头，共 %3 秒%4）">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>故事完成：%1（%2 个镜头，共 %3 秒%4）</translation>
    </message>
    <message id="故事表未能写入：">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>故事表未能写入：</translation>
    </message>
    <message id="故事表：只做每个镜头的草稿，选定后（“选用”列）再运行同一表做成片">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>故事表：只做每个镜头的草稿，选定后（“选用”列）再运行同一表做成片</translation>
    </message>
    <message id="故事：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>故事：</translation>
    </message>
    <message id="文件">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>文件</translation>
    </message>
    <message id="文件不存在">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>文件不存在</translation>
    </message>
    <message id="文件不存在：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>文件不存在：</translation>
    </message>
    <message id="文件名无效：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>文件名无效：</translation>
    </message>
    <message id="文件名模板">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>文件名模板</translation>
    </message>
    <message id="文件名模板：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>文件名模板：</translation>
    </message>
    <message id="文件名过长">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>文件名过长</translation>
    </message>
    <message id="文件太多，无法打包：">
        <location filename="src/engine/records/zip_writer.cpp"/>
        <source></source>
        <translation>文件太多，无法打包：</translation>
    </message>
    <message id="文件夹不存在">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>文件夹不存在</translation>
    </message>
    <message id="文件夹不存在：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>文件夹不存在：%1</translation>
    </message>
    <message id="文件夹中没有图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>文件夹中没有图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1</translation>
    </message>
    <message id="文件格式不支持写入元数据">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>文件格式不支持写入元数据</translation>
    </message>
    <message id="文件超过系统允许的大小">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>文件超过系统允许的大小</translation>
    </message>
    <message id="文件过大">
        <location filename="src/engine/cost/prices.cpp"/>
        <source></source>
        <translation>文件过大</translation>
    </message>
    <message id="文件：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>文件：</translation>
    </message>
    <message id="文生视频">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>文生视频</translation>
    </message>
    <message id="方案">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>方案</translation>
    </message>
    <message id="方案：">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>方案：</translation>
    </message>
    <message id="方舟订阅（Agent Plan）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>方舟订阅（Agent Plan）</translation>
    </message>
    <message id="方舟订阅（Agent Plan）Base URL：%1">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>方舟订阅（Agent Plan）Base URL：%1</translation>
    </message>
    <message id="无">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>无</translation>
    </message>
    <message id="无价格">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>无价格</translation>
    </message>
    <message id="无权使用该模型或资源，请到控制台确认权限">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>无权使用该模型或资源，请到控制台确认权限</translation>
    </message>
    <message id="无法保存标准输入：">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>无法保存标准输入：</translation>
    </message>
    <message id="无法写入文件：%1（%2）">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>无法写入文件：%1（%2）</translation>
    </message>
    <message id="无法写入文件：%1（不是普通文件）">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>无法写入文件：%1（不是普通文件）</translation>
    </message>
    <message id="无法写入设置文件：%1（%2）">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>无法写入设置文件：%1（%2）</translation>
    </message>
    <message id="无法写入运行记录：%1（%2），本次运行不再记录">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>无法写入运行记录：%1（%2），本次运行不再记录</translation>
    </message>
    <message id="无法写入运行记录：%1（不是普通文件），本次运行不再记录">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>无法写入运行记录：%1（不是普通文件），本次运行不再记录</translation>
    </message>
    <message id="无法写入：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>无法写入：</translation>
    </message>
    <message id="无法创建临时文件">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>无法创建临时文件</translation>
    </message>
    <message id="无法创建文件夹：">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>无法创建文件夹：</translation>
    </message>
    <message id="无法初始化网络连接">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>无法初始化网络连接</translation>
    </message>
    <message id="无法在输出目录中写临时文件">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>无法在输出目录中写临时文件</translation>
    </message>
    <message id="无法开始：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>无法开始：</translation>
    </message>
    <message id="无法显示">
        <location filename="src/ui/tile_delegate.cpp"/>
        <source></source>
        <translation>无法显示</translation>
    </message>
    <message id="无法显示此文件">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>无法显示此文件</translation>
    </message>
    <message id="无法替换文件">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>无法替换文件</translation>
    </message>
    <message id="无法监听端口（已被占用？），可用 --port 0 --files-port 0 任选空闲端口">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>无法监听端口（已被占用？），可用 --port 0 --files-port 0 任选空闲端口</translation>
    </message>
    <message id="无法移到回收站：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>无法移到回收站：</translation>
    </message>
    <message id="无法解析主机名">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>无法解析主机名</translation>
    </message>
    <message id="无法读取文本：%1（%2）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>无法读取文本：%1（%2）</translation>
    </message>
    <message id="无法读取文本：%1（尝试 utf-8/gbk 失败）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>无法读取文本：%1（尝试 utf-8/gbk 失败）</translation>
    </message>
    <message id="无法读取文本：%1（超过 %2 MB）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>无法读取文本：%1（超过 %2 MB）</translation>
    </message>
    <message id="无法读取本地图片：%1（%2）">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>无法读取本地图片：%1（%2）</translation>
    </message>
    <message id="无法读取标准输入">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>无法读取标准输入</translation>
    </message>
    <message id="无法读取结果">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>无法读取结果</translation>
    </message>
    <message id="无法读取运行记录：%1（%2）">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>无法读取运行记录：%1（%2）</translation>
    </message>
    <message id="无法读取运行记录：%1（不是普通文件）">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>无法读取运行记录：%1（不是普通文件）</translation>
    </message>
    <message id="无法读取（不是音视频，或链接无法访问）">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>无法读取（不是音视频，或链接无法访问）</translation>
    </message>
    <message id="无法读取：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>无法读取：</translation>
    </message>
    <message id="无法连接服务器">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>无法连接服务器</translation>
    </message>
    <message id="时长">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>时长</translation>
    </message>
    <message id="时长（秒）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>时长（秒）</translation>
    </message>
    <message id="时长（秒）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>时长（秒）：</translation>
    </message>
    <message id="时间">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>时间</translation>
    </message>
    <message id="时间：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>时间：</translation>
    </message>
    <message id="时限">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>时限</translation>
    </message>
    <message id="是文件夹，不是文本文件">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>是文件夹，不是文本文件</translation>
    </message>
    <message id="显示 %1 项，共 %2 项">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>显示 %1 项，共 %2 项</translation>
    </message>
    <message id="显示或收起右侧的详情面板">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>显示或收起右侧的详情面板</translation>
    </message>
    <message id="显示最新的 %1 项，较早的结果读取中…">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>显示最新的 %1 项，较早的结果读取中…</translation>
    </message>
    <message id="显示本帮助">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>显示本帮助</translation>
    </message>
    <message id="显示版本">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>显示版本</translation>
    </message>
    <message id="暂停">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>暂停</translation>
    </message>
    <message id="暂无说明">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>暂无说明</translation>
    </message>
    <message id="暂无预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>暂无预览</translation>
    </message>
    <message id="最多张数">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>最多张数</translation>
    </message>
    <message id="最多张数：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>最多张数：</translation>
    </message>
    <message id="最新在前">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>最新在前</translation>
    </message>
    <message id="最早在前">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>最早在前</translation>
    </message>
    <message id="有 %1 个视频任务仍在生成并已计费，关闭后可用“找回视频”取回。仍要关闭？">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>有 %1 个视频任务仍在生成并已计费，关闭后可用“找回视频”取回。仍要关闭？</translation>
    </message>
    <message id="有 %1 个请求正在进行，已发出的请求可能已计费；关闭后其结果不会保存。仍要关闭？">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>有 %1 个请求正在进行，已发出的请求可能已计费；关闭后其结果不会保存。仍要关闭？</translation>
    </message>
    <message id="有参数不被接受">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>有参数不被接受</translation>
    </message>
    <message id="有声">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>有声</translation>
    </message>
    <message id="服务拒绝了请求">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>服务拒绝了请求</translation>
    </message>
    <message id="服务暂不提供此尺寸">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>服务暂不提供此尺寸</translation>
    </message>
    <message id="服务未说明原因，可点“重试失败项”重做">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>服务未说明原因，可点“重试失败项”重做</translation>
    </message>
    <message id="服务未说明原因，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>服务未说明原因，可稍后点“重试失败项”</translation>
    </message>
    <message id="服务未返回尾帧，下一镜无法接续">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>服务未返回尾帧，下一镜无法接续</translation>
    </message>
    <message id="服务等待请求超时，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>服务等待请求超时，可稍后点“重试失败项”</translation>
    </message>
    <message id="服务繁忙或内部错误，可稍后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>服务繁忙或内部错误，可稍后点“重试失败项”</translation>
    </message>
    <message id="服务说明：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>服务说明：</translation>
    </message>
    <message id="未保存 Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>未保存 Key</translation>
    </message>
    <message id="未保存 Key：系统凭据存储不可用（%1），Key 无法保存，每次需重新输入">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>未保存 Key：系统凭据存储不可用（%1），Key 无法保存，每次需重新输入</translation>
    </message>
    <message id="未保存 Key：系统凭据存储不可用，Key 无法保存，每次需重新输入">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>未保存 Key：系统凭据存储不可用，Key 无法保存，每次需重新输入</translation>
    </message>
    <message id="未开始。">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>未开始。</translation>
    </message>
    <message id="未开始（运行已停止）">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>未开始（运行已停止）</translation>
    </message>
    <message id="未找到 ffmpeg">
        <location filename="src/engine/records/result_metadata.cpp"/>
        <source></source>
        <translation>未找到 ffmpeg</translation>
    </message>
    <message id="未找到 ffmpeg / ffprobe">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>未找到 ffmpeg / ffprobe</translation>
    </message>
    <message id="未找到 ffprobe">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>未找到 ffprobe</translation>
    </message>
    <message id="未找到系统凭据存储组件（Secret Service 或 KWallet），无法保存 Key。&#10;请安装并运行 gnome-keyring（例如 sudo apt install gnome-keyring）或 KWallet，登录桌面会话后重试。">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>未找到系统凭据存储组件（Secret Service 或 KWallet），无法保存 Key。
请安装并运行 gnome-keyring（例如 sudo apt install gnome-keyring）或 KWallet，登录桌面会话后重试。</translation>
    </message>
    <message id="未知">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>未知</translation>
    </message>
    <message id="未知的角色“%1”（可用：首帧、尾帧、参考、参考视频、参考音频）">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>未知的角色“%1”（可用：首帧、尾帧、参考、参考视频、参考音频）</translation>
    </message>
    <message id="未知选项：%1">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>未知选项：%1</translation>
    </message>
    <message id="未能写入元数据（%1），结果按原样保存">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>未能写入元数据（%1），结果按原样保存</translation>
    </message>
    <message id="未能取消视频任务 task_id=%1：%2">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>未能取消视频任务 task_id=%1：%2</translation>
    </message>
    <message id="未能测得参考片段 %1 的时长（%2），由服务检查">
        <location filename="src/engine/run/clip_check.cpp"/>
        <source></source>
        <translation>未能测得参考片段 %1 的时长（%2），由服务检查</translation>
    </message>
    <message id="未能连接系统凭据管理器（Windows 凭据管理器），无法保存 Key。请确认该系统服务已启用后重试。">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>未能连接系统凭据管理器（Windows 凭据管理器），无法保存 Key。请确认该系统服务已启用后重试。</translation>
    </message>
    <message id="未能连接系统钥匙串（Keychain），无法保存 Key。请确认钥匙串可用后重试。">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>未能连接系统钥匙串（Keychain），无法保存 Key。请确认钥匙串可用后重试。</translation>
    </message>
    <message id="本周额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>本周额度已用完</translation>
    </message>
    <message id="本周额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>本周额度已用完，约 %1 恢复</translation>
    </message>
    <message id="本地参考图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>本地参考图：</translation>
    </message>
    <message id="本地图片不存在：%1">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>本地图片不存在：%1</translation>
    </message>
    <message id="本地图片不是普通文件：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>本地图片不是普通文件：%1</translation>
    </message>
    <message id="本地图片在读取时发生了变化：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>本地图片在读取时发生了变化：%1</translation>
    </message>
    <message id="本地图片超过 10 MB：%1（%2）">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>本地图片超过 10 MB：%1（%2）</translation>
    </message>
    <message id="本地图片超过 6000×6000 像素：%1（%2×%3）">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>本地图片超过 6000×6000 像素：%1（%2×%3）</translation>
    </message>
    <message id="本地尾帧图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>本地尾帧图：</translation>
    </message>
    <message id="本地源图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>本地源图：</translation>
    </message>
    <message id="本地路径含有无效字符：%1">
        <location filename="src/engine/inputs/local_image.cpp"/>
        <source></source>
        <translation>本地路径含有无效字符：%1</translation>
    </message>
    <message id="本地首帧图：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>本地首帧图：</translation>
    </message>
    <message id="本月额度已用完">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>本月额度已用完</translation>
    </message>
    <message id="本月额度已用完，约 %1 恢复">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>本月额度已用完，约 %1 恢复</translation>
    </message>
    <message id="本次任务预计费用%1。">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>本次任务预计费用%1。</translation>
    </message>
    <message id="本次用量：">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>本次用量：</translation>
    </message>
    <message id="本次用量：无">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>本次用量：无</translation>
    </message>
    <message id="本次运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>本次运行</translation>
    </message>
    <message id="本次运行没有故事“%1”的镜头 %2">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>本次运行没有故事“%1”的镜头 %2</translation>
    </message>
    <message id="条数 %1 与数量 %2 不同，只写一个">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>条数 %1 与数量 %2 不同，只写一个</translation>
    </message>
    <message id="标准输入超过 %1 MB">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>标准输入超过 %1 MB</translation>
    </message>
    <message id="标准输出已关闭：不再开始新的尝试，等待进行中的尝试结束">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>标准输出已关闭：不再开始新的尝试，等待进行中的尝试结束</translation>
    </message>
    <message id="格">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>格</translation>
    </message>
    <message id="模型">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>模型</translation>
    </message>
    <message id="模型 %1 不接受优先级">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不接受优先级</translation>
    </message>
    <message id="模型 %1 不接受参考图">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>模型 %1 不接受参考图</translation>
    </message>
    <message id="模型 %1 不支持参考图">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持参考图</translation>
    </message>
    <message id="模型 %1 不支持参考方式 %2">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持参考方式 %2</translation>
    </message>
    <message id="模型 %1 不支持参考视频">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持参考视频</translation>
    </message>
    <message id="模型 %1 不支持参考音频">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持参考音频</translation>
    </message>
    <message id="模型 %1 不支持尾帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>模型 %1 不支持尾帧</translation>
    </message>
    <message id="模型 %1 不支持提示词优化">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持提示词优化</translation>
    </message>
    <message id="模型 %1 不支持生成音频">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>模型 %1 不支持生成音频</translation>
    </message>
    <message id="模型 %1 不支持联网搜索">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持联网搜索</translation>
    </message>
    <message id="模型 %1 不支持草稿">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持草稿</translation>
    </message>
    <message id="模型 %1 不支持透明背景">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 不支持透明背景</translation>
    </message>
    <message id="模型 %1 只输出 JPEG，不接受输出格式">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 只输出 JPEG，不接受输出格式</translation>
    </message>
    <message id="模型 %1 的参考音频需与参考图或参考视频同用">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>模型 %1 的参考音频需与参考图或参考视频同用</translation>
    </message>
    <message id="模型 ID（或窗口中显示的方案名）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>模型 ID（或窗口中显示的方案名）</translation>
    </message>
    <message id="模型 ID：">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>模型 ID：</translation>
    </message>
    <message id="模型别名自动映射：%1 -&gt; %2（按当前站点）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>模型别名自动映射：%1 -&gt; %2（按当前站点）</translation>
    </message>
    <message id="模型或接口不存在，请检查站点与模型名">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>模型或接口不存在，请检查站点与模型名</translation>
    </message>
    <message id="模型探测已跳过：请先输入/保存有效 API Key">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>模型探测已跳过：请先输入/保存有效 API Key</translation>
    </message>
    <message id="模型探测进行中，已跳过重复触发">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>模型探测进行中，已跳过重复触发</translation>
    </message>
    <message id="模型表 %1 未采用：%2；使用内置模型表">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>模型表 %1 未采用：%2；使用内置模型表</translation>
    </message>
    <message id="模型：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>模型：</translation>
    </message>
    <message id="模式">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>模式</translation>
    </message>
    <message id="模式已切换：%1 → %2">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>模式已切换：%1 → %2</translation>
    </message>
    <message id="模式提示">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>模式提示</translation>
    </message>
    <message id="模式：">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>模式：</translation>
    </message>
    <message id="模板">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>模板</translation>
    </message>
    <message id="正在导出 %1 个文件…">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>正在导出 %1 个文件…</translation>
    </message>
    <message id="正在检查任务表：%1">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>正在检查任务表：%1</translation>
    </message>
    <message id="此输出目录还没有可导出的运行">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>此输出目录还没有可导出的运行</translation>
    </message>
    <message id="此输出目录还没有结果">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>此输出目录还没有结果</translation>
    </message>
    <message id="此输出目录还没有结果。&#10;在主窗口选择模式、填写提示词或图片，点“开始生成”：每个结果会出现在这里，可查看、重试与再生成。">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>此输出目录还没有结果。
在主窗口选择模式、填写提示词或图片，点“开始生成”：每个结果会出现在这里，可查看、重试与再生成。</translation>
    </message>
    <message id="此镜头以%1开头，图片只可再写尾帧">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>此镜头以%1开头，图片只可再写尾帧</translation>
    </message>
    <message id="此镜头没有上一镜，未开始">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>此镜头没有上一镜，未开始</translation>
    </message>
    <message id="每个模型应为 { … }">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>每个模型应为 { … }</translation>
    </message>
    <message id="每个模型需写明 id">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>每个模型需写明 id</translation>
    </message>
    <message id="每完成一次尝试，在标准输出打印一行 JSON（运行记录中的尝试行），代替结果路径；日志始终在标准错误">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>每完成一次尝试，在标准输出打印一行 JSON（运行记录中的尝试行），代替结果路径；日志始终在标准错误</translation>
    </message>
    <message id="每条生成">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>每条生成</translation>
    </message>
    <message id="每条生成次数">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>每条生成次数</translation>
    </message>
    <message id="每条生成：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>每条生成：</translation>
    </message>
    <message id="每边需 %1–%2 像素">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>每边需 %1–%2 像素</translation>
    </message>
    <message id="比例">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>比例</translation>
    </message>
    <message id="比例：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>比例：</translation>
    </message>
    <message id="沙盒已停止。">
        <location filename="tools/sandbox/main.cpp"/>
        <source></source>
        <translation>沙盒已停止。</translation>
    </message>
    <message id="没有 API Key：未能连接系统凭据存储（%1），读不到窗口中保存的 Key">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>没有 API Key：未能连接系统凭据存储（%1），读不到窗口中保存的 Key</translation>
    </message>
    <message id="没有 API Key：未能连接系统凭据存储，读不到窗口中保存的 Key">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>没有 API Key：未能连接系统凭据存储，读不到窗口中保存的 Key</translation>
    </message>
    <message id="没有 API Key：请设置环境变量 ARK_API_KEY，或先在 Lumitrel 窗口中保存 Key">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>没有 API Key：请设置环境变量 ARK_API_KEY，或先在 Lumitrel 窗口中保存 Key</translation>
    </message>
    <message id="没有 D-Bus 会话总线">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>没有 D-Bus 会话总线</translation>
    </message>
    <message id="没有写入权限">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>没有写入权限</translation>
    </message>
    <message id="没有可执行任务">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>没有可执行任务</translation>
    </message>
    <message id="没有可用的图片">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>没有可用的图片</translation>
    </message>
    <message id="没有可用的系统凭据存储">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>没有可用的系统凭据存储</translation>
    </message>
    <message id="没有可用的草稿，成片未开始：“重试失败项”会重做草稿">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>没有可用的草稿，成片未开始：“重试失败项”会重做草稿</translation>
    </message>
    <message id="没有提示词：提示词仍是内置的示例“%1”，未发送；请写下要生成的内容">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>没有提示词：提示词仍是内置的示例“%1”，未发送；请写下要生成的内容</translation>
    </message>
    <message id="没有提示词：标准输入为空">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>没有提示词：标准输入为空</translation>
    </message>
    <message id="没有运行中的故事">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>没有运行中的故事</translation>
    </message>
    <message id="没有需要找回的视频任务">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>没有需要找回的视频任务</translation>
    </message>
    <message id="测试连通">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>测试连通</translation>
    </message>
    <message id="测试连通：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>测试连通：</translation>
    </message>
    <message id="浏览输出目录中的全部结果：缩略图、提示词、种子，重试与再生成">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>浏览输出目录中的全部结果：缩略图、提示词、种子，重试与再生成</translation>
    </message>
    <message id="添加水印">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>添加水印</translation>
    </message>
    <message id="添加水印（全局）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>添加水印（全局）</translation>
    </message>
    <message id="清空日志">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>清空日志</translation>
    </message>
    <message id="清空预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>清空预览</translation>
    </message>
    <message id="清除">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>清除</translation>
    </message>
    <message id="清除任务表，改用本页的列表">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>清除任务表，改用本页的列表</translation>
    </message>
    <message id="源图">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>源图</translation>
    </message>
    <message id="源图 HEAD 检查失败：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>源图 HEAD 检查失败：</translation>
    </message>
    <message id="源图 HEAD：HTTP %1">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>源图 HEAD：HTTP %1</translation>
    </message>
    <message id="源图无法显示">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>源图无法显示</translation>
    </message>
    <message id="源图：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>源图：</translation>
    </message>
    <message id="然后按“开始生成”（Ctrl+Enter）">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>然后按“开始生成”（Ctrl+Enter）</translation>
    </message>
    <message id="状态">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>状态</translation>
    </message>
    <message id="状态：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>状态：</translation>
    </message>
    <message id="生成中">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>生成中</translation>
    </message>
    <message id="生成关键帧（%1）：%2">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>生成关键帧（%1）：%2</translation>
    </message>
    <message id="生成方式">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>生成方式</translation>
    </message>
    <message id="生成方式：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>生成方式：</translation>
    </message>
    <message id="生成音频">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>生成音频</translation>
    </message>
    <message id="用 CSV 表格逐行指定本页的任务：提示词、图片（多张用分号或换行分隔）、角色、尺寸、比例、分辨率、时长、种子、数量、音频、文件名。&#10;选用后，本页的提示词和图片列表不再使用。把 CSV 文件拖到本页也可以。">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>用 CSV 表格逐行指定本页的任务：提示词、图片（多张用分号或换行分隔）、角色、尺寸、比例、分辨率、时长、种子、数量、音频、文件名。
选用后，本页的提示词和图片列表不再使用。把 CSV 文件拖到本页也可以。</translation>
    </message>
    <message id="用户停止">
        <location filename="src/engine/run/rate_gate.h"/>
        <source></source>
        <translation>用户停止</translation>
    </message>
    <message id="用户停止，排队中的视频任务已取消">
        <location filename="src/engine/run/attempt_runner.h"/>
        <source></source>
        <translation>用户停止，排队中的视频任务已取消</translation>
    </message>
    <message id="用法：lumitrel [选项]&#10;Lumitrel 的窗口：批量图片编辑、图片生成与视频生成。&#10;命令行批量运行请用 lumitrel-batch（lumitrel-batch --help）。&#10;&#10;  -h, --help      显示本帮助&#10;  -V, --version   显示版本&#10;  --lang 语言     界面语言：zh、en 或 auto（跟随系统；默认取设置中的“界面语言”）&#10;&#10;也接受 Qt 的窗口选项（如 -platform、-style）。&#10;">
        <location filename="src/app/main.cpp"/>
        <source></source>
        <translation>用法：lumitrel [选项]
Lumitrel 的窗口：批量图片编辑、图片生成与视频生成。
命令行批量运行请用 lumitrel-batch（lumitrel-batch --help）。

  -h, --help      显示本帮助
  -V, --version   显示版本
  --lang 语言     界面语言：zh、en 或 auto（跟随系统；默认取设置中的“界面语言”）

也接受 Qt 的窗口选项（如 -platform、-style）。
</translation>
    </message>
    <message id="用法：lumitrel-batch [选项]">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>用法：lumitrel-batch [选项]</translation>
    </message>
    <message id="用相同设置再生成">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>用相同设置再生成</translation>
    </message>
    <message id="用量">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>用量</translation>
    </message>
    <message id="由 %1 个草稿生成成片">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>由 %1 个草稿生成成片</translation>
    </message>
    <message id="由服务优化提示词（优化后的提示词记入日志、CSV 与元数据）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>由服务优化提示词（优化后的提示词记入日志、CSV 与元数据）</translation>
    </message>
    <message id="由服务改写提示词；改写后的提示词记入日志、CSV 与元数据">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>由服务改写提示词；改写后的提示词记入日志、CSV 与元数据</translation>
    </message>
    <message id="由输出目录中 7 天内的草稿生成成片（分辨率取 --resolution）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>由输出目录中 7 天内的草稿生成成片（分辨率取 --resolution）</translation>
    </message>
    <message id="由输出目录中 7 天内的草稿生成成片（分辨率取当前设置）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>由输出目录中 7 天内的草稿生成成片（分辨率取当前设置）</translation>
    </message>
    <message id="界面、日志与输出文件的语言；重新启动 Lumitrel 后生效">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>界面、日志与输出文件的语言；重新启动 Lumitrel 后生效</translation>
    </message>
    <message id="界面与输出的语言：zh、en 或 auto（跟随系统）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>界面与输出的语言：zh、en 或 auto（跟随系统）</translation>
    </message>
    <message id="界面语言">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>界面语言</translation>
    </message>
    <message id="界面语言：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>界面语言：</translation>
    </message>
    <message id="留空为默认（如 edit_001_01_种子）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>留空为默认（如 edit_001_01_种子）</translation>
    </message>
    <message id="磁盘为只读">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>磁盘为只读</translation>
    </message>
    <message id="磁盘空间不足">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>磁盘空间不足</translation>
    </message>
    <message id="磁盘读写错误">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>磁盘读写错误</translation>
    </message>
    <message id="示例：">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>示例：</translation>
    </message>
    <message id="离线任务的时限（1 到 72 小时，默认 48）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>离线任务的时限（1 到 72 小时，默认 48）</translation>
    </message>
    <message id="离线任务的时限（execution_expires_after），1–72 小时">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>离线任务的时限（execution_expires_after），1–72 小时</translation>
    </message>
    <message id="离线时限（小时）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>离线时限（小时）</translation>
    </message>
    <message id="离线生成">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>离线生成</translation>
    </message>
    <message id="离线生成（约半价，可能需数小时）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>离线生成（约半价，可能需数小时）</translation>
    </message>
    <message id="种子">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>种子</translation>
    </message>
    <message id="种子 %1">
        <location filename="src/ui/tile_delegate.cpp"/>
        <source></source>
        <translation>种子 %1</translation>
    </message>
    <message id="种子：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>种子：</translation>
    </message>
    <message id="秒 / ">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>秒 / </translation>
    </message>
    <message id="移到回收站">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>移到回收站</translation>
    </message>
    <message id="窗口不在前台时，运行结束后发送桌面通知（成功与失败数）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>窗口不在前台时，运行结束后发送桌面通知（成功与失败数）</translation>
    </message>
    <message id="立即放弃：中止进行中的传输，不留半成品文件">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>立即放弃：中止进行中的传输，不留半成品文件</translation>
    </message>
    <message id="站点">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>站点</translation>
    </message>
    <message id="站点切换">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>站点切换</translation>
    </message>
    <message id="站点的模型列表中没有 %1（%2 可能已下线），请改用 %3">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>站点的模型列表中没有 %1（%2 可能已下线），请改用 %3</translation>
    </message>
    <message id="站点预设">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>站点预设</translation>
    </message>
    <message id="站点预设：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>站点预设：</translation>
    </message>
    <message id="第 %1 列没有列名">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>第 %1 列没有列名</translation>
    </message>
    <message id="第 %1 张保存失败：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>第 %1 张保存失败：</translation>
    </message>
    <message id="第 %1 条没有结果，不能选用">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>第 %1 条没有结果，不能选用</translation>
    </message>
    <message id="第 %1 条：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>第 %1 条：</translation>
    </message>
    <message id="第 %1 格（%2）：%3">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>第 %1 格（%2）：%3</translation>
    </message>
    <message id="第 %1 行：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>第 %1 行：</translation>
    </message>
    <message id="第 %1 项：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>第 %1 项：</translation>
    </message>
    <message id="第 1 行：应为 {&quot;models&quot;: [ … ]}">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>第 1 行：应为 {"models": [ … ]}</translation>
    </message>
    <message id="第%1/%2次共得到 %3 张图">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>第%1/%2次共得到 %3 张图</translation>
    </message>
    <message id="第%1/%2次完成：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>第%1/%2次完成：</translation>
    </message>
    <message id="第%1/%2次提交视频任务...">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>第%1/%2次提交视频任务...</translation>
    </message>
    <message id="等待选用">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>等待选用</translation>
    </message>
    <message id="系统凭据存储出错">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>系统凭据存储出错</translation>
    </message>
    <message id="系统凭据存储拒绝了保存（可能已锁定）">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>系统凭据存储拒绝了保存（可能已锁定）</translation>
    </message>
    <message id="系统凭据存储没有响应">
        <location filename="src/settings/credential_store.cpp"/>
        <source></source>
        <translation>系统凭据存储没有响应</translation>
    </message>
    <message id="系统错误 %1：%2">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>系统错误 %1：%2</translation>
    </message>
    <message id="约 %1（估算），高于费用上限 %2">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>约 %1（估算），高于费用上限 %2</translation>
    </message>
    <message id="组图">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>组图</translation>
    </message>
    <message id="组图 %1 张中 %2 张未能保存：%3">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>组图 %1 张中 %2 张未能保存：%3</translation>
    </message>
    <message id="结束：成功 %1，失败 %2，共 %3">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>结束：成功 %1，失败 %2，共 %3</translation>
    </message>
    <message id="结束：成功 %1，失败 %2，已停止 %3，结果未知 %4，共 %5">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>结束：成功 %1，失败 %2，已停止 %3，结果未知 %4，共 %5</translation>
    </message>
    <message id="结果">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>结果</translation>
    </message>
    <message id="结果文件名模板：{源文件名} {提示词前缀} {种子} {序号} {模型}（留空为默认）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>结果文件名模板：{源文件名} {提示词前缀} {种子} {序号} {模型}（留空为默认）</translation>
    </message>
    <message id="结果文件名，可用 {源文件名} {提示词前缀} {种子} {序号} {模型}；&#10;不含 {序号} 时自动加在末尾，任务表的“名称”列优先。例：{源文件名}_{序号}">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>结果文件名，可用 {源文件名} {提示词前缀} {种子} {序号} {模型}；
不含 {序号} 时自动加在末尾，任务表的“名称”列优先。例：{源文件名}_{序号}</translation>
    </message>
    <message id="结果未知">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>结果未知</translation>
    </message>
    <message id="结果的图片格式（Seedream 5.0 lite 及更新的模型）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>结果的图片格式（Seedream 5.0 lite 及更新的模型）</translation>
    </message>
    <message id="结果表未能更新：">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>结果表未能更新：</translation>
    </message>
    <message id="结果链接已失效，可再次重试以重新生成：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>结果链接已失效，可再次重试以重新生成：</translation>
    </message>
    <message id="结果链接返回的不是图片/视频">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>结果链接返回的不是图片/视频</translation>
    </message>
    <message id="结果页未能更新：">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>结果页未能更新：</translation>
    </message>
    <message id="继续">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>继续</translation>
    </message>
    <message id="缓存">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>缓存</translation>
    </message>
    <message id="编辑">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>编辑</translation>
    </message>
    <message id="编辑源视频">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>编辑源视频</translation>
    </message>
    <message id="缺少图片">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>缺少图片</translation>
    </message>
    <message id="缺少提示词">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>缺少提示词</translation>
    </message>
    <message id="网络等待超时">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>网络等待超时</translation>
    </message>
    <message id="网络等待超时：%1 秒内未完成">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>网络等待超时：%1 秒内未完成</translation>
    </message>
    <message id="网络等待超时：%1 秒内没有收到数据">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>网络等待超时：%1 秒内没有收到数据</translation>
    </message>
    <message id="网络错误">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>网络错误</translation>
    </message>
    <message id="联网搜索">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>联网搜索</translation>
    </message>
    <message id="自动">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>自动</translation>
    </message>
    <message id="自动打开预览">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>自动打开预览</translation>
    </message>
    <message id="自定义">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>自定义</translation>
    </message>
    <message id="自定义（不覆盖）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>自定义（不覆盖）</translation>
    </message>
    <message id="范围：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>范围：</translation>
    </message>
    <message id="草稿">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>草稿</translation>
    </message>
    <message id="草稿完成（成片可在 7 天内由草稿生成）：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>草稿完成（成片可在 7 天内由草稿生成）：</translation>
    </message>
    <message id="草稿已完成：在任务表的“选用”列写明每个镜头用哪一条，再运行同一表做成片（已做的草稿不再付费）">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>草稿已完成：在任务表的“选用”列写明每个镜头用哪一条，再运行同一表做成片（已做的草稿不再付费）</translation>
    </message>
    <message id="草稿应为“是”或“否”：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>草稿应为“是”或“否”：</translation>
    </message>
    <message id="草稿成片">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>草稿成片</translation>
    </message>
    <message id="草稿的成片不能再做草稿">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>草稿的成片不能再做草稿</translation>
    </message>
    <message id="蒙版 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>蒙版 URL</translation>
    </message>
    <message id="蒙版 URL（可选）：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>蒙版 URL（可选）：</translation>
    </message>
    <message id="行">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>行</translation>
    </message>
    <message id="行=%1">
        <location filename="src/engine/inputs/grid.cpp"/>
        <source></source>
        <translation>行=%1</translation>
    </message>
    <message id="要重试的 %1 项生成音频。若服务只拒绝了生成的音频（OutputAudioSensitiveContentDetected），关闭生成音频后重试可以成功。&#10;&#10;关闭生成音频后重试？">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>要重试的 %1 项生成音频。若服务只拒绝了生成的音频（OutputAudioSensitiveContentDetected），关闭生成音频后重试可以成功。

关闭生成音频后重试？</translation>
    </message>
    <message id="视频 %1 tokens">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>视频 %1 tokens</translation>
    </message>
    <message id="视频tokens">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>视频tokens</translation>
    </message>
    <message id="视频任务优先级（Seedance 2.0、2.0 fast）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>视频任务优先级（Seedance 2.0、2.0 fast）</translation>
    </message>
    <message id="视频任务失败（%1）：%2">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>视频任务失败（%1）：%2</translation>
    </message>
    <message id="视频任务失败：">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>视频任务失败：</translation>
    </message>
    <message id="视频任务失败：%1">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>视频任务失败：%1</translation>
    </message>
    <message id="视频任务已不存在（已过期或已删除）：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>视频任务已不存在（已过期或已删除）：</translation>
    </message>
    <message id="视频任务已超过 24 小时，结果已无法取回：task_id=%1（%2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>视频任务已超过 24 小时，结果已无法取回：task_id=%1（%2）</translation>
    </message>
    <message id="视频任务超时">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>视频任务超时</translation>
    </message>
    <message id="视频任务超时（&gt;%1s）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>视频任务超时（&gt;%1s）</translation>
    </message>
    <message id="视频先用“推荐质量”；想试新能力再去高级区碰实验方案。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>视频先用“推荐质量”；想试新能力再去高级区碰实验方案。</translation>
    </message>
    <message id="视频分辨率，例如 720p">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>视频分辨率，例如 720p</translation>
    </message>
    <message id="视频完成：">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>视频完成：</translation>
    </message>
    <message id="视频已生成（未抽取首帧）&#10;%1&#10;&#10;提示：若放置 ffmpeg 到程序目录，可自动抽取首帧。">
        <location filename="src/ui/main_window_host.cpp"/>
        <source></source>
        <translation>视频已生成（未抽取首帧）
%1

提示：若放置 ffmpeg 到程序目录，可自动抽取首帧。</translation>
    </message>
    <message id="视频带同步音频（约两倍费用）">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>视频带同步音频（约两倍费用）</translation>
    </message>
    <message id="视频时长（秒）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>视频时长（秒）</translation>
    </message>
    <message id="视频模型需写明时长范围，如 [4, 15]">
        <location filename="src/catalogue/model_table.cpp"/>
        <source></source>
        <translation>视频模型需写明时长范围，如 [4, 15]</translation>
    </message>
    <message id="视频比例，例如 16:9">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>视频比例，例如 16:9</translation>
    </message>
    <message id="视频生成">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>视频生成</translation>
    </message>
    <message id="视频生成用“比例”和“分辨率”，不用“尺寸”">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>视频生成用“比例”和“分辨率”，不用“尺寸”</translation>
    </message>
    <message id="视频生成（2.0 mini）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（2.0 mini）</translation>
    </message>
    <message id="视频生成（2.0 快速）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（2.0 快速）</translation>
    </message>
    <message id="视频生成（2.5 flash）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（2.5 flash）</translation>
    </message>
    <message id="视频生成（2.5 长片）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（2.5 长片）</translation>
    </message>
    <message id="视频生成（Seedance）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>视频生成（Seedance）</translation>
    </message>
    <message id="视频生成（图生视频）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（图生视频）</translation>
    </message>
    <message id="视频生成（实验 2.0）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（实验 2.0）</translation>
    </message>
    <message id="视频生成（快速）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（快速）</translation>
    </message>
    <message id="视频生成（推荐质量）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（推荐质量）</translation>
    </message>
    <message id="视频生成（文生轻量）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（文生轻量）</translation>
    </message>
    <message id="视频生成（稳定备选）">
        <location filename="src/catalogue/models.json"/>
        <source></source>
        <translation>视频生成（稳定备选）</translation>
    </message>
    <message id="视频离线生成（service_tier=flex，约半价，可能需数小时）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>视频离线生成（service_tier=flex，约半价，可能需数小时）</translation>
    </message>
    <message id="角色 %1 个，图片 %2 个，应一一对应">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>角色 %1 个，图片 %2 个，应一一对应</translation>
    </message>
    <message id="设置文件不是普通文件，已按默认设置启动，也不会写入它：%1">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>设置文件不是普通文件，已按默认设置启动，也不会写入它：%1</translation>
    </message>
    <message id="设置文件中的模式无法识别：%1，请用 --mode 指定">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>设置文件中的模式无法识别：%1，请用 --mode 指定</translation>
    </message>
    <message id="设置文件无法读取，已按默认设置启动（下次运行将覆盖它）：%1">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>设置文件无法读取，已按默认设置启动（下次运行将覆盖它）：%1</translation>
    </message>
    <message id="设置文件无法读取，已按默认设置启动；原文件已另存为 %1">
        <location filename="src/settings/settings.cpp"/>
        <source></source>
        <translation>设置文件无法读取，已按默认设置启动；原文件已另存为 %1</translation>
    </message>
    <message id="设置：">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>设置：</translation>
    </message>
    <message id="详情">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>详情</translation>
    </message>
    <message id="详情面板">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>详情面板</translation>
    </message>
    <message id="说明：数值越低越保留原图，越高改动越大；URL 支持直接粘贴多个或选择 TXT。">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>说明：数值越低越保留原图，越高改动越大；URL 支持直接粘贴多个或选择 TXT。</translation>
    </message>
    <message id="说明：默认用中国站就够了；国际站、自定义地址、连通检查都放这里，平时可以不动。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>说明：默认用中国站就够了；国际站、自定义地址、连通检查都放这里，平时可以不动。</translation>
    </message>
    <message id="说明：默认用常规参数就够了；只有遇到字段报错或特殊需求时，再填写“高级 JSON”。Seedance 2.0 作为实验入口保留，失败时建议切回推荐质量。">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>说明：默认用常规参数就够了；只有遇到字段报错或特殊需求时，再填写“高级 JSON”。Seedance 2.0 作为实验入口保留，失败时建议切回推荐质量。</translation>
    </message>
    <message id="请先输入 API Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>请先输入 API Key</translation>
    </message>
    <message id="请先输入或保存有效 API Key">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>请先输入或保存有效 API Key</translation>
    </message>
    <message id="请先输入或保存有效 Ark API Key">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>请先输入或保存有效 Ark API Key</translation>
    </message>
    <message id="请先选择一个结果">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>请先选择一个结果</translation>
    </message>
    <message id="请提供至少一个图片 URL（或 URL-TXT）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>请提供至少一个图片 URL（或 URL-TXT）</translation>
    </message>
    <message id="请提供至少一条提示词（文本框或 TXT）">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>请提供至少一条提示词（文本框或 TXT）</translation>
    </message>
    <message id="请提供至少一条视频提示词">
        <location filename="src/engine/inputs/intake.cpp"/>
        <source></source>
        <translation>请提供至少一条视频提示词</translation>
    </message>
    <message id="请求不被接受，请检查尺寸、时长等设置与输入">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>请求不被接受，请检查尺寸、时长等设置与输入</translation>
    </message>
    <message id="请求中">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>请求中</translation>
    </message>
    <message id="请求缺少参数">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>请求缺少参数</translation>
    </message>
    <message id="请求过于频繁（限流），可降低并发数后点“重试失败项”">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>请求过于频繁（限流），可降低并发数后点“重试失败项”</translation>
    </message>
    <message id="请求过大（图片或参考素材太大），请缩小后再试">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>请求过大（图片或参考素材太大），请缩小后再试</translation>
    </message>
    <message id="读取中…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>读取中…</translation>
    </message>
    <message id="负面提示">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>负面提示</translation>
    </message>
    <message id="负面提示词过长（%1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>负面提示词过长（%1 个字符，上限 %2）</translation>
    </message>
    <message id="负面提示词：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>负面提示词：</translation>
    </message>
    <message id="负面提示（可选）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>负面提示（可选）：</translation>
    </message>
    <message id="负面提示：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>负面提示：</translation>
    </message>
    <message id="费用上限">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>费用上限</translation>
    </message>
    <message id="费用上限应为不小于 0 的数字（留空表示不限）">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>费用上限应为不小于 0 的数字（留空表示不限）</translation>
    </message>
    <message id="费用上限（价格表的币种）：预计费用高于上限时不开始（退出码 2）；运行中已用费用达到上限后不再开始新的尝试">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>费用上限（价格表的币种）：预计费用高于上限时不开始（退出码 2）；运行中已用费用达到上限后不再开始新的尝试</translation>
    </message>
    <message id="费用上限：">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>费用上限：</translation>
    </message>
    <message id="费用上限：本次任务预计费用%1。未开始。">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>费用上限：本次任务预计费用%1。未开始。</translation>
    </message>
    <message id="费用对照：发送前预计约 %1，按服务计费的用量约 %2（均按价格表估算）">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>费用对照：发送前预计约 %1，按服务计费的用量约 %2（均按价格表估算）</translation>
    </message>
    <message id="费用数值">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>费用数值</translation>
    </message>
    <message id="费用选项：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>费用选项：</translation>
    </message>
    <message id="超出磁盘配额">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>超出磁盘配额</translation>
    </message>
    <message id="超时">
        <location filename="src/engine/inputs/media_probe.cpp"/>
        <source></source>
        <translation>超时</translation>
    </message>
    <message id="超时（分）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>超时（分）</translation>
    </message>
    <message id="跟随系统">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>跟随系统</translation>
    </message>
    <message id="路径是链接或链接层级过多">
        <location filename="src/client/result_file.cpp"/>
        <source></source>
        <translation>路径是链接或链接层级过多</translation>
    </message>
    <message id="轮询/超时：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>轮询/超时：</translation>
    </message>
    <message id="轮询间隔（秒）">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>轮询间隔（秒）</translation>
    </message>
    <message id="输入参数">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>输入参数</translation>
    </message>
    <message id="输入过长（共 %1 个字符，上限 %2）">
        <location filename="src/engine/run/run_plan.cpp"/>
        <source></source>
        <translation>输入过长（共 %1 个字符，上限 %2）</translation>
    </message>
    <message id="输出格式">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>输出格式</translation>
    </message>
    <message id="输出格式 %1 不适用于 %2（可选 %3）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>输出格式 %1 不适用于 %2（可选 %3）</translation>
    </message>
    <message id="输出格式 %1 无效（可选 png、jpeg）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>输出格式 %1 无效（可选 png、jpeg）</translation>
    </message>
    <message id="输出目录">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>输出目录</translation>
    </message>
    <message id="输出目录中没有待做成片的草稿（7 天内）">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>输出目录中没有待做成片的草稿（7 天内）</translation>
    </message>
    <message id="输出目录：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>输出目录：</translation>
    </message>
    <message id="输出：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>输出：</translation>
    </message>
    <message id="运行中">
        <location filename="src/engine/run/run_state.h"/>
        <source></source>
        <translation>运行中</translation>
    </message>
    <message id="运行记录中的模式无法识别：">
        <location filename="src/engine/run/results_history.cpp"/>
        <source></source>
        <translation>运行记录中的模式无法识别：</translation>
    </message>
    <message id="运行记录的一行过长（%1 MB），未写入">
        <location filename="src/engine/records/journal.cpp"/>
        <source></source>
        <translation>运行记录的一行过长（%1 MB），未写入</translation>
    </message>
    <message id="运行：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>运行：</translation>
    </message>
    <message id="进度">
        <location filename="src/ui/window_display.h"/>
        <source></source>
        <translation>进度</translation>
    </message>
    <message id="进行中 %1 项：">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>进行中 %1 项：</translation>
    </message>
    <message id="连接中断">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>连接中断</translation>
    </message>
    <message id="连接超时">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>连接超时</translation>
    </message>
    <message id="连通测试失败：">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>连通测试失败：</translation>
    </message>
    <message id="连通测试返回 HTTP %1（接口不同站点可能未开放 /models，这里仅做连通性参考）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>连通测试返回 HTTP %1（接口不同站点可能未开放 /models，这里仅做连通性参考）</translation>
    </message>
    <message id="追加模板">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>追加模板</translation>
    </message>
    <message id="退出码：">
        <location filename="src/batch/help_pages.cpp"/>
        <source></source>
        <translation>退出码：</translation>
    </message>
    <message id="适合窗口">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>适合窗口</translation>
    </message>
    <message id="选择 TXT">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>选择 TXT</translation>
    </message>
    <message id="选择一个结果查看详情">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>选择一个结果查看详情</translation>
    </message>
    <message id="选择一张或多张本地图片（JPEG、PNG、WebP…）">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>选择一张或多张本地图片（JPEG、PNG、WebP…）</translation>
    </message>
    <message id="选择任务表">
        <location filename="src/ui/dialogs.cpp"/>
        <source></source>
        <translation>选择任务表</translation>
    </message>
    <message id="选择图片">
        <location filename="src/ui/dialogs.cpp"/>
        <source></source>
        <translation>选择图片</translation>
    </message>
    <message id="选择图片…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>选择图片…</translation>
    </message>
    <message id="选择文件">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>选择文件</translation>
    </message>
    <message id="选择文件夹…">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>选择文件夹…</translation>
    </message>
    <message id="选择模式">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>选择模式</translation>
    </message>
    <message id="选择目录">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>选择目录</translation>
    </message>
    <message id="选用此条">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>选用此条</translation>
    </message>
    <message id="选用第 %1 条，但此镜头只有 %2 条">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>选用第 %1 条，但此镜头只有 %2 条</translation>
    </message>
    <message id="选项 %1 不带取值">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>选项 %1 不带取值</translation>
    </message>
    <message id="选项 %1 缺少取值">
        <location filename="src/batch/batch_options.cpp"/>
        <source></source>
        <translation>选项 %1 缺少取值</translation>
    </message>
    <message id="选项：">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>选项：</translation>
    </message>
    <message id="透明背景">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>透明背景</translation>
    </message>
    <message id="透明背景需要输出格式 png">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>透明背景需要输出格式 png</translation>
    </message>
    <message id="透明背景（Seedream 5.5，须配合 --output-format png）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>透明背景（Seedream 5.5，须配合 --output-format png）</translation>
    </message>
    <message id="逐行对应">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>逐行对应</translation>
    </message>
    <message id="逐行对应的变量个数不一致：%1 %2 个，%3 %4 个">
        <location filename="src/engine/inputs/prompt_template.cpp"/>
        <source></source>
        <translation>逐行对应的变量个数不一致：%1 %2 个，%3 %4 个</translation>
    </message>
    <message id="通用（推荐）">
        <location filename="src/catalogue/catalogue.h"/>
        <source></source>
        <translation>通用（推荐）</translation>
    </message>
    <message id="遇到限流（%1），%2 秒后重试">
        <location filename="src/engine/run/rate_gate.h"/>
        <source></source>
        <translation>遇到限流（%1），%2 秒后重试</translation>
    </message>
    <message id="都已就绪：按“开始生成”（Ctrl+Enter）">
        <location filename="src/ui/main_window.cpp"/>
        <source></source>
        <translation>都已就绪：按“开始生成”（Ctrl+Enter）</translation>
    </message>
    <message id="重定向到另一个来源，未跟随（HTTP %1 → %2）：API 请求与 Key 只发往所设站点">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>重定向到另一个来源，未跟随（HTTP %1 → %2）：API 请求与 Key 只发往所设站点</translation>
    </message>
    <message id="重定向次数过多">
        <location filename="src/client/http_session.cpp"/>
        <source></source>
        <translation>重定向次数过多</translation>
    </message>
    <message id="重绘强度(0~1)">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>重绘强度(0~1)</translation>
    </message>
    <message id="重绘强度(0~1)：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>重绘强度(0~1)：</translation>
    </message>
    <message id="重试失败项">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>重试失败项</translation>
    </message>
    <message id="重试所选">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>重试所选</translation>
    </message>
    <message id="重试时不生成音频（%1 项）">
        <location filename="src/engine/run/run_engine.cpp"/>
        <source></source>
        <translation>重试时不生成音频（%1 项）</translation>
    </message>
    <message id="重跑输出目录上次运行中未成功的尝试（同窗口的“重试失败项”）">
        <location filename="src/batch/option_table.cpp"/>
        <source></source>
        <translation>重跑输出目录上次运行中未成功的尝试（同窗口的“重试失败项”）</translation>
    </message>
    <message id="错误">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>错误</translation>
    </message>
    <message id="错误：">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>错误：</translation>
    </message>
    <message id="镜头 ">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>镜头 </translation>
    </message>
    <message id="镜头 %1">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>镜头 %1</translation>
    </message>
    <message id="镜头 %1 · 第 %2 条">
        <location filename="src/ui/results_model.cpp"/>
        <source></source>
        <translation>镜头 %1 · 第 %2 条</translation>
    </message>
    <message id="镜头 %1 已选定第 %2 条">
        <location filename="src/engine/run/story_board.cpp"/>
        <source></source>
        <translation>镜头 %1 已选定第 %2 条</translation>
    </message>
    <message id="镜头、条数、选用、上一镜尾帧与关键帧需要“故事”列写明故事名">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>镜头、条数、选用、上一镜尾帧与关键帧需要“故事”列写明故事名</translation>
    </message>
    <message id="镜头文件不存在：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>镜头文件不存在：</translation>
    </message>
    <message id="镜头文件名含控制字符：">
        <location filename="src/engine/run/story_join.cpp"/>
        <source></source>
        <translation>镜头文件名含控制字符：</translation>
    </message>
    <message id="需 %1–%2 像素">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>需 %1–%2 像素</translation>
    </message>
    <message id="需 %1–%2 秒">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>需 %1–%2 秒</translation>
    </message>
    <message id="音频应为“是”或“否”：">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>音频应为“是”或“否”：</translation>
    </message>
    <message id="预览">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>预览</translation>
    </message>
    <message id="预览失败：">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>预览失败：</translation>
    </message>
    <message id="预览窗口">
        <location filename="src/ui/preview_window.cpp"/>
        <source></source>
        <translation>预览窗口</translation>
    </message>
    <message id="预计 %1 个视频，约 %2 tokens">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>预计 %1 个视频，约 %2 tokens</translation>
    </message>
    <message id="预计 %1 张图">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>预计 %1 张图</translation>
    </message>
    <message id="预计费用币种">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>预计费用币种</translation>
    </message>
    <message id="预计费用数值">
        <location filename="src/engine/records/results_csv.cpp"/>
        <source></source>
        <translation>预计费用数值</translation>
    </message>
    <message id="颜色=红,蓝,绿；背景=@背景.txt（提示词里写 {颜色}）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>颜色=红,蓝,绿；背景=@背景.txt（提示词里写 {颜色}）</translation>
    </message>
    <message id="额度恢复时间已到，运行继续">
        <location filename="src/engine/run/scheduler.cpp"/>
        <source></source>
        <translation>额度恢复时间已到，运行继续</translation>
    </message>
    <message id="首帧只能有一张">
        <location filename="src/engine/inputs/task_table.cpp"/>
        <source></source>
        <translation>首帧只能有一张</translation>
    </message>
    <message id="首帧图 URL">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>首帧图 URL</translation>
    </message>
    <message id="首帧图 URL / TXT：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>首帧图 URL / TXT：</translation>
    </message>
    <message id="首帧图不能与参考视频、参考音频同用">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>首帧图不能与参考视频、参考音频同用</translation>
    </message>
    <message id="首帧视频">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>首帧视频</translation>
    </message>
    <message id="高级 JSON">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>高级 JSON</translation>
    </message>
    <message id="高级 JSON 不完整：缺少结尾的引号、} 或 ]">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>高级 JSON 不完整：缺少结尾的引号、} 或 ]</translation>
    </message>
    <message id="高级 JSON 必须是对象（{...}）">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>高级 JSON 必须是对象（{...}）</translation>
    </message>
    <message id="高级 JSON 第 %1 行第 %2 列有误：请检查引号、逗号与括号（键名需用双引号，最后一项后不能有逗号）">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>高级 JSON 第 %1 行第 %2 列有误：请检查引号、逗号与括号（键名需用双引号，最后一项后不能有逗号）</translation>
    </message>
    <message id="高级 JSON 解析失败：不是有效的 JSON">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>高级 JSON 解析失败：不是有效的 JSON</translation>
    </message>
    <message id="高级 JSON 解析失败：嵌套层数超过 %1">
        <location filename="src/client/json_util.cpp"/>
        <source></source>
        <translation>高级 JSON 解析失败：嵌套层数超过 %1</translation>
    </message>
    <message id="高级 JSON（高级可选）：">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>高级 JSON（高级可选）：</translation>
    </message>
    <message id="高级设置">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>高级设置</translation>
    </message>
    <message id="高级设置（低频）">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>高级设置（低频）</translation>
    </message>
    <message id="默认提示词">
        <location filename="src/engine/form/form.h"/>
        <source></source>
        <translation>默认提示词</translation>
    </message>
    <message id="默认提示词：">
        <location filename="src/ui/input_tabs.cpp"/>
        <source></source>
        <translation>默认提示词：</translation>
    </message>
    <message id="默认格式">
        <location filename="src/ui/input_pages.cpp"/>
        <source></source>
        <translation>默认格式</translation>
    </message>
    <message id="默认走中国站；只有跨区或特殊 Key 才需要切国际站。">
        <location filename="src/ui/key_site_panel.cpp"/>
        <source></source>
        <translation>默认走中国站；只有跨区或特殊 Key 才需要切国际站。</translation>
    </message>
    <message id="（%1 个链接或非普通文件未打包）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>（%1 个链接或非普通文件未打包）</translation>
    </message>
    <message id="（%1）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>（%1）</translation>
    </message>
    <message id="（--help 查看全部选项）&#10;">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>（--help 查看全部选项）
</translation>
    </message>
    <message id="（价格表中没有 %1 的价格）">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>（价格表中没有 %1 的价格）</translation>
    </message>
    <message id="（内嵌图片）">
        <location filename="src/ui/results_window.cpp"/>
        <source></source>
        <translation>（内嵌图片）</translation>
    </message>
    <message id="（应答原文见 %1）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>（应答原文见 %1）</translation>
    </message>
    <message id="（应答：%1）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>（应答：%1）</translation>
    </message>
    <message id="（提示词里写 {名字} 使用）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>（提示词里写 {名字} 使用）</translation>
    </message>
    <message id="（无）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>（无）</translation>
    </message>
    <message id="（更早的日志已不在此显示）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>（更早的日志已不在此显示）</translation>
    </message>
    <message id="（更早的日志见 %1）">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>（更早的日志见 %1）</translation>
    </message>
    <message id="（服务说明：%1）">
        <location filename="src/engine/records/error_advice.cpp"/>
        <source></source>
        <translation>（服务说明：%1）</translation>
    </message>
    <message id="（离线生成）">
        <location filename="src/engine/run/attempt_runner.cpp"/>
        <source></source>
        <translation>（离线生成）</translation>
    </message>
    <message id="（空）">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>（空）</translation>
    </message>
    <message id="（组合数见估算）">
        <location filename="src/ui/grid_bar.cpp"/>
        <source></source>
        <translation>（组合数见估算）</translation>
    </message>
    <message id="（链接）">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>（链接）</translation>
    </message>
    <message id="，">
        <location filename="src/ui/mode_model_panel.cpp"/>
        <source></source>
        <translation>，</translation>
    </message>
    <message id="，可点“重试失败项”重做">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>，可点“重试失败项”重做</translation>
    </message>
    <message id="，已停止 %1">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>，已停止 %1</translation>
    </message>
    <message id="，已重新编码">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>，已重新编码</translation>
    </message>
    <message id="，建议改用 %1">
        <location filename="src/catalogue/model_rules.cpp"/>
        <source></source>
        <translation>，建议改用 %1</translation>
    </message>
    <message id="，无损拼接">
        <location filename="src/engine/run/scheduler_stories.cpp"/>
        <source></source>
        <translation>，无损拼接</translation>
    </message>
    <message id="，约 %1（估算）">
        <location filename="src/engine/cost/estimate.cpp"/>
        <source></source>
        <translation>，约 %1（估算）</translation>
    </message>
    <message id="，高于费用上限">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>，高于费用上限</translation>
    </message>
    <message id="：">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>：</translation>
    </message>
    <message id="：其中 %1 项可点“重试失败项”重做，%2 项需先按原因修改输入或设置">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>：其中 %1 项可点“重试失败项”重做，%2 项需先按原因修改输入或设置</translation>
    </message>
    <message id="：本地 %1 张，链接 %2 个">
        <location filename="src/ui/source_strip.cpp"/>
        <source></source>
        <translation>：本地 %1 张，链接 %2 个</translation>
    </message>
    <message id="：重试不能解决，请按上面各行的原因修改输入或设置后再运行">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>：重试不能解决，请按上面各行的原因修改输入或设置后再运行</translation>
    </message>
    <message id="；">
        <location filename="src/engine/records/journal_reader.cpp"/>
        <source></source>
        <translation>；</translation>
    </message>
    <message id="；价格表中没有 %1 的价格，其用量未计入费用">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>；价格表中没有 %1 的价格，其用量未计入费用</translation>
    </message>
    <message id="；估算费用约 %1（估算）">
        <location filename="src/engine/run/run_records.cpp"/>
        <source></source>
        <translation>；估算费用约 %1（估算）</translation>
    </message>
    <message id="；已停止 %1 项">
        <location filename="src/ui/run_card.cpp"/>
        <source></source>
        <translation>；已停止 %1 项</translation>
    </message>
    <message id="；请设置环境变量 ARK_API_KEY">
        <location filename="src/batch/main.cpp"/>
        <source></source>
        <translation>；请设置环境变量 ARK_API_KEY</translation>
    </message>
</context>
</TS>
